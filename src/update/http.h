#pragma once
// HTTP(S) GET of one address into a file, through libcurl: redirects followed only within the
// scheme of the address asked for, certificates verified, the progress told as it goes, and an
// abort that ends a running transfer at its next progress call.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace tv::update {

struct HttpResult {
    bool ok = false;
    long status = 0;    // the last HTTP status, 0 when none came
    std::string error;  // what went wrong, for the journal
    bool aborted = false;
};

// received and total bytes (total 0 while unknown).
using HttpProgress = std::function<void(uint64_t received, uint64_t total)>;

// The file is created (or emptied) first; on failure it holds what arrived. Only http and https
// addresses are fetched; a status of 400 and above is a failure.
HttpResult HttpGetToFile(const std::string& url, const std::filesystem::path& file,
                         const HttpProgress& progress = {},
                         const std::atomic<bool>* abort = nullptr);

}  // namespace tv::update
