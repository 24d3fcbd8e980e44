#include "update/http.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "update/description.h"

namespace tv::update {
namespace {

struct Transfer {
    std::FILE* out = nullptr;
    const HttpProgress* progress = nullptr;
    const std::atomic<bool>* abort = nullptr;
    uint64_t maxBytes = 0;
    uint64_t written = 0;
    bool tooLarge = false;
    std::chrono::milliseconds total{0};
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    bool overTime = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // A body without a length, or longer than it said, ends here before the disk fills.
    if (t->maxBytes != 0 && bytes > t->maxBytes - t->written) {
        t->tooLarge = true;
        return 0;
    }
    const size_t put = std::fwrite(data, 1, bytes, t->out);
    t->written += put;
    return put;
}

int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (t->abort && t->abort->load()) return 1;
    // The total bound is kept here, where it is known to be the reason; libcurl's own timeout
    // (a little later) is only the backstop, since it ends a stall with the same code.
    if (t->total.count() > 0 && std::chrono::steady_clock::now() - t->started >= t->total) {
        t->overTime = true;
        return 1;
    }
    if (t->progress && *t->progress)
        (*t->progress)(static_cast<uint64_t>(now), static_cast<uint64_t>(total));
    return 0;
}

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HttpResult HttpGetToFile(const std::string& url, const std::filesystem::path& file,
                         const HttpLimits& limits, const HttpProgress& progress,
                         const std::atomic<bool>* abort) {
    HttpResult r;
    const bool https = url.rfind("https://", 0) == 0;
    if (!https && url.rfind("http://", 0) != 0) {
        r.error = "not an http or https address: " + PrintableText(url);
        return r;
    }
    GlobalInit();
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                   curl_easy_cleanup);
    if (!curl) {
        r.error = "libcurl could not start";
        return r;
    }
    // A link at the name goes as a link, and O_EXCL creates nothing through one that someone
    // puts back in the meantime: the server's bytes land only in a file of our own.
    ::unlink(file.c_str());
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    std::FILE* opened = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (fd >= 0 && !opened) ::close(fd);
    const std::unique_ptr<std::FILE, decltype(&std::fclose)> out(opened, std::fclose);
    if (!out) {
        r.error = "cannot write " + file.string();
        return r;
    }
    Transfer t{out.get(), &progress, abort, limits.maxBytes};
    t.total = limits.total;
    char message[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    const char* scheme = https ? "https" : "http";
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, scheme);
    // A redirect may not leave the scheme asked for: an https address never ends up on http.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, scheme);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
    // A server that stops sending ends the transfer instead of holding the window forever, and
    // one that sends a trickle ends at the total bound.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall.count()));
    if (limits.total.count() > 0)
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count() + 2000));
    // A length announced beyond the bound is refused before the body comes.
    if (limits.maxBytes != 0)
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Tankview");
    // A proxy of the environment is used, but never for this machine's own addresses.
    std::string noProxy = "localhost,127.0.0.1,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"})
        if (const char* v = std::getenv(name); v && *v) noProxy += std::string(",") + v;
    curl_easy_setopt(c, CURLOPT_NOPROXY, noProxy.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    t.started = std::chrono::steady_clock::now();
    const CURLcode rc = curl_easy_perform(c);
    const auto took = std::chrono::steady_clock::now() - t.started;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    const bool flushed = std::fflush(out.get()) == 0;
    r.aborted = rc == CURLE_ABORTED_BY_CALLBACK && !t.overTime;
    if (rc == CURLE_FILESIZE_EXCEEDED || (rc == CURLE_WRITE_ERROR && t.tooLarge))
        r.limit = HttpLimit::kSize;
    else if ((rc == CURLE_ABORTED_BY_CALLBACK && t.overTime) ||
             (rc == CURLE_OPERATION_TIMEDOUT && limits.total.count() > 0 && took >= limits.total))
        r.limit = HttpLimit::kTime;
    r.ok = rc == CURLE_OK && flushed;
    // libcurl's text may quote an address the server sent.
    if (rc != CURLE_OK)
        r.error = PrintableText(message[0] ? message : curl_easy_strerror(rc));
    else if (!flushed)
        r.error = "cannot write " + file.string();
    return r;
}

}  // namespace tv::update
