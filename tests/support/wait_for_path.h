#pragma once
// Waiting for a file another process makes, such as the link a simulator keeps to its port. The
// simulator first writes its fleet's history, which on a loaded machine under the sanitizers
// takes many seconds: a test that went on without the file would fail for the wrong reason.
#include <chrono>
#include <filesystem>
#include <thread>

namespace tv::test {

inline bool WaitForPath(const std::filesystem::path& path,
                        std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return true;
}

}  // namespace tv::test
