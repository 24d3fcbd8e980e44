/*
 * Plays a serial device on the master side of a pseudo-terminal. The constructor opens the pty,
 * makes both ends raw and starts a thread. The thread reads bytes from the master, cuts them into
 * requests by their length byte, asks the script for a Reply, and writes its pieces back after
 * their pauses. The mutex guards the descriptors that writeRaw, unplug and the serving thread
 * share. The destructor stops and joins the thread before closing the pty.
 */
#pragma once
// A scripted device on the master side of a pty: the test says what to answer to each request.
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "radio/frame.h"

namespace tv::radio::test {

using Bytes = std::vector<uint8_t>;

// What the device sends back: chunks written one after another, each after its pause.
struct Reply {
    // One write to the master; pauseMsBefore is a sleep in milliseconds before it, and 0 writes at
    // once.
    struct Piece {
        Bytes bytes;
        int pauseMsBefore = 0;
    };
    std::vector<Piece> pieces;
};

// The payload must stay within kMaxPayload, because BuildFrame fails above it and its result is
// dereferenced here.
inline Bytes FrameBytes(uint8_t seq, uint8_t status, const Bytes& payload) {
    const auto f = BuildFrame(seq, status, payload);
    return {f->bytes.begin(), f->bytes.begin() + f->size};
}

class PtyPeer {
  public:
    using Script = std::function<Reply(const Bytes& request)>;

    // If openpty fails, path_ stays empty and no serving thread is started.
    explicit PtyPeer(Script script) : script_(std::move(script)) {
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
        path_ = name;
        // cfmakeraw turns off echo, line editing and character translation on both ends, so frame
        // bytes pass through unchanged.
        termios tio{};
        ::tcgetattr(master_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(master_, TCSANOW, &tio);
        ::tcgetattr(slave_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(slave_, TCSANOW, &tio);
        // Started last, so the thread sees path_ and both descriptors already set.
        thread_ = std::jthread([this](std::stop_token st) { serve(st); });
    }
    // The thread is joined before unplug closes the descriptors, so it cannot be inside a write
    // when they close.
    ~PtyPeer() {
        thread_.request_stop();
        if (thread_.joinable()) thread_.join();
        unplug();
        if (slave_ >= 0) ::close(slave_);
    }

    const std::string& path() const { return path_; }
    // Counts the complete requests handed to the script; tests poll it to know how far the other
    // side has got.
    int requests() const { return requests_.load(); }
    // Bytes from the device that answer nothing (line noise).
    void writeRaw(const Bytes& bytes) {
        std::lock_guard lock(mutex_);
        if (master_ >= 0) [[maybe_unused]]
            auto w = ::write(master_, bytes.data(), bytes.size());
    }
    // The device goes away: the master closes and the port sees a hang-up.
    void unplug() {
        std::lock_guard lock(mutex_);
        if (slave_ >= 0) {
            ::close(slave_);
            slave_ = -1;
        }
        if (master_ >= 0) {
            ::close(master_);
            master_ = -1;
        }
    }

  private:
    // The 20 ms poll timeout bounds how long a stop request waits to be seen.
    void serve(std::stop_token st) {
        Bytes buf;
        while (!st.stop_requested()) {
            int fd;
            {
                std::lock_guard lock(mutex_);
                fd = master_;
            }
            // Once unplug has closed the master, the serving thread ends.
            if (fd < 0) return;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
            uint8_t tmp[512];
            const ssize_t n = ::read(fd, tmp, sizeof tmp);
            if (n <= 0) continue;
            buf.insert(buf.end(), tmp, tmp + n);
            // A request is complete when buf holds buf[1] + 3 bytes: the length byte counts the
            // bytes after it except the checksum, so a length of 0x02 gives 5 bytes. The loop
            // serves several requests from one read and keeps a partial tail for the next one.
            while (buf.size() >= 2 && buf.size() >= static_cast<size_t>(buf[1]) + 3) {
                const Bytes req(buf.begin(), buf.begin() + buf[1] + 3);
                buf.erase(buf.begin(), buf.begin() + buf[1] + 3);
                ++requests_;
                // The script runs on this thread, so whatever it captures from a test needs
                // atomics or a lock. Pauses block the thread, so later requests wait in the pty
                // meanwhile.
                for (const auto& piece : script_(req).pieces) {
                    if (piece.pauseMsBefore)
                        std::this_thread::sleep_for(std::chrono::milliseconds(piece.pauseMsBefore));
                    // The lock is taken for each piece separately, so writeRaw and unplug can come
                    // between pieces; empty pieces write nothing.
                    std::lock_guard lock(mutex_);
                    if (master_ >= 0 && !piece.bytes.empty()) [[maybe_unused]]
                        auto w = ::write(master_, piece.bytes.data(), piece.bytes.size());
                }
            }
        }
    }

    Script script_;
    int master_ = -1, slave_ = -1;
    std::string path_;
    std::mutex mutex_;
    std::atomic<int> requests_{0};
    std::jthread thread_;
};

// The identity answer of a reader: serial, device kind, minor, major.
inline Reply IdentityReply(const Bytes& req, uint32_t serial, uint8_t kind = 5, uint8_t minor = 7,
                           uint8_t major = 1) {
    // Payload layout: the serial in bytes 0–3 as written by PutU32, then kind, minor and major.
    Bytes p(7);
    PutU32(p.data(), serial);
    p[4] = kind;
    p[5] = minor;
    p[6] = major;
    // Echoes the request's sequence byte, so the link accepts the answer as belonging to this
    // request.
    return {{{FrameBytes(req[2], kStatusOk, p)}}};
}

}  // namespace tv::radio::test
