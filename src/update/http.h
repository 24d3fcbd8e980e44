#pragma once
// HTTP(S) GET of one address into a file, through libcurl: redirects followed only within the
// scheme of the address asked for, certificates verified, the progress told as it goes, an abort
// that ends a running transfer at its next progress call, and bounds on what a server may send:
// its size, its total time and how long it may stall.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace tv::update {

// What a server may send. A transfer past a bound ends at once and fails.
struct HttpLimits {
    uint64_t maxBytes = 0;               // of the body; 0: no bound
    std::chrono::milliseconds total{0};  // the whole transfer, redirects included; 0: no bound
    std::chrono::seconds stall{30};      // less than a byte a second for this long
};

// Which bound ended a transfer.
enum class HttpLimit { kNone, kSize, kTime };

struct HttpResult {
    bool ok = false;
    long status = 0;    // the last HTTP status, 0 when none came
    std::string error;  // what went wrong, for the journal
    bool aborted = false;
    HttpLimit limit = HttpLimit::kNone;
};

// received and total bytes (total 0 while unknown).
using HttpProgress = std::function<void(uint64_t received, uint64_t total)>;

// The file is created new first, in the program's own folders: whatever stood at its name (an
// earlier file, a symbolic link) is deleted, and a link is never followed. On failure it holds
// what arrived. Only http and https
// addresses are fetched; a status of 400 and above is a failure.
HttpResult HttpGetToFile(const std::string& url, const std::filesystem::path& file,
                         const HttpLimits& limits, const HttpProgress& progress = {},
                         const std::atomic<bool>* abort = nullptr);

}  // namespace tv::update
