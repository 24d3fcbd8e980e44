#pragma once
// A small HTTP/1.0 server on the loopback address for the update tests: each path answers with
// what the test put there, a redirect, a body cut short by a closed connection, a body without
// end, or a body that trickles in a byte at a time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace tv::test {

struct Route {
    int status = 200;
    std::string body;
    std::string location;                 // for a 3xx status
    size_t cutAfter = std::string::npos;  // close the connection after this many body bytes
    bool endless = false;  // no length told; the body sent again and again until the client leaves
    std::chrono::milliseconds pace{0};  // a pause before each byte of the body
};
inline Route Body(std::string body) {
    return {200, std::move(body), {}, std::string::npos};
}
inline Route CutShort(std::string body, size_t after) {
    return {200, std::move(body), {}, after};
}
inline Route Redirect(int status, std::string location) {
    return {status, {}, std::move(location), std::string::npos};
}
inline Route Endless(std::string chunk) {
    return {200, std::move(chunk), {}, std::string::npos, true};
}
inline Route Trickle(std::string body, std::chrono::milliseconds pace) {
    return {200, std::move(body), {}, std::string::npos, false, pace};
}

class LoopbackServer {
  public:
    LoopbackServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 8);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::jthread([this](std::stop_token st) { serve(st); });
    }
    ~LoopbackServer() {
        thread_.request_stop();
        if (thread_.joinable()) thread_.join();
        ::close(listen_);
    }

    // "http://127.0.0.1:PORT"
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }
    void set(const std::string& path, Route route) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(route);
    }
    int requests(const std::string& path) const {
        std::lock_guard lock(mutex_);
        const auto it = hits_.find(path);
        return it == hits_.end() ? 0 : it->second;
    }

  private:
    void serve(std::stop_token st) {
        while (!st.stop_requested()) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int c = ::accept(listen_, nullptr, nullptr);
            if (c < 0) continue;
            // A client that neither reads nor hangs up holds the server no longer than this.
            timeval wait{5, 0};
            ::setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
            answer(c, st);
            ::close(c);
        }
    }

    void answer(int c, const std::stop_token& st) {
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) return;
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            request.append(buf, static_cast<size_t>(n));
        }
        const size_t sp = request.find(' ');
        const std::string path = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
        Route r{404, "not here", {}, std::string::npos};
        {
            std::lock_guard lock(mutex_);
            ++hits_[path];
            if (auto it = routes_.find(path); it != routes_.end()) r = it->second;
        }
        std::string head = "HTTP/1.0 " + std::to_string(r.status) + " X\r\n";
        if (!r.location.empty()) head += "Location: " + r.location + "\r\n";
        if (!r.endless) head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
        head += "\r\n";
        if (!send(c, head)) return;
        const std::string body = r.body.substr(0, r.cutAfter);
        if (r.pace.count() > 0) {
            for (size_t i = 0; i < body.size() && !st.stop_requested(); ++i) {
                std::this_thread::sleep_for(r.pace);
                if (!send(c, body.substr(i, 1))) return;
            }
            return;
        }
        // Until the client hangs up (the send fails) or the test ends.
        do {
            if (!send(c, body)) return;
        } while (r.endless && !body.empty() && !st.stop_requested());
    }

    static bool send(int c, const std::string& s) {
        size_t at = 0;
        while (at < s.size()) {
            const ssize_t n = ::send(c, s.data() + at, s.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += static_cast<size_t>(n);
        }
        return true;
    }

    int listen_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, Route> routes_;
    std::map<std::string, int> hits_;
    std::jthread thread_;
};

}  // namespace tv::test
