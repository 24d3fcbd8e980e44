#include "radio/link.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace tv::radio {
namespace {

// Bytes kept while an answer is awaited: a few frames' worth, so a burst of noise cannot grow it.
constexpr size_t kMaxPending = 1024;

}  // namespace

bool RadioLink::openReaderPort(const std::string& portName) {
    closeReaderPort();
    if (!port_.open(portName)) return false;
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        port_.close();
        return false;
    }
    portName_ = portName;
    lost_.store(false);
    {
        std::lock_guard lock(rxMutex_);
        answerReady_ = false;
    }
    open_.store(true);
    reader_ = std::jthread([this](std::stop_token st) { receiveLoop(st); });
    return true;
}

void RadioLink::closeReaderPort() {
    if (reader_.joinable()) {
        reader_.request_stop();
        const char b = 1;
        [[maybe_unused]] auto n = ::write(wakePipe_[1], &b, 1);
        reader_.join();
    }
    for (int& fd : wakePipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    port_.close();
    open_.store(false);
}

std::string RadioLink::readerVersion() const {
    if (!versionKnown_) return {};
    return std::to_string(versionMajor_) + "." + std::to_string(versionMinor_);
}

bool RadioLink::sendFrame(uint8_t code, std::span<const uint8_t> payload) {
    if (!open_.load() || lost_.load()) return false;
    ++sequence_;  // wraps 255 → 0
    const auto frame = BuildFrame(sequence_, code, payload);
    if (!frame) return false;
    {
        // Input that arrived since the last exchange is not an answer to this request.
        std::lock_guard lock(rxMutex_);
        ::tcflush(port_.fd(), TCIFLUSH);
        pending_.clear();
        awaited_.store(sequence_);
        answerReady_ = false;
    }
    size_t done = 0;
    while (done < frame->size) {
        const ssize_t n = ::write(port_.fd(), frame->bytes.data() + done, frame->size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{port_.fd(), POLLOUT, 0};
            if (::poll(&p, 1, 200) <= 0) return false;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            lost_.store(true);
            return false;
        }
    }
    return true;
}

bool RadioLink::waitAnswer(int timeoutMs) {
    std::unique_lock lock(rxMutex_);
    const bool fired = rxReady_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                         [this] { return answerReady_ || lost_.load(); });
    const bool answered = fired && answerReady_;
    answerReady_ = false;  // reset whatever the outcome
    return answered;
}

Frame RadioLink::lastAnswer() const {
    std::lock_guard lock(rxMutex_);
    return rx_;
}

bool RadioLink::exchange(uint8_t code, std::span<const uint8_t> payload, int timeoutMs,
                         bool checkStop, Frame& answer) {
    if (!sendFrame(code, payload)) return false;
    const bool answered = waitAnswer(timeoutMs);
    if (!answered) return false;
    if (checkStop && stop_.load()) return false;
    answer = lastAnswer();
    // A stop request also fires the signal; only a real answer to this request counts.
    return CheckChunk(answer.view(), sequence_) == ChunkVerdict::kAnswer;
}

void RadioLink::requestStop() {
    stop_.store(true);
    {
        std::lock_guard lock(rxMutex_);
        answerReady_ = true;
    }
    rxReady_.notify_all();
}

bool RadioLink::readReaderInfo(const std::string& portName) {
    // A reader unplugged and plugged back is a new device behind the same name: open it anew.
    if (open_.load() && lost_.load()) closeReaderPort();
    if (!open_.load() && !openReaderPort(portName)) return false;
    Frame answer;
    if (!exchange(kCmdReaderIdentity, {}, 180, false, answer)) return false;
    if (answer.size < 11 || answer.code() != kStatusOk || answer.bytes[8] != kReaderDeviceKind)
        return false;
    readerSerial_ = GetU32(answer.bytes, 4);
    versionMinor_ = answer.bytes[9];
    versionMajor_ = answer.bytes[10];
    versionKnown_ = true;
    return true;
}

void RadioLink::handleBytes(std::span<const uint8_t> bytes) {
    std::lock_guard lock(rxMutex_);
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    if (pending_.size() > kMaxPending)
        pending_.erase(pending_.begin(),
                       pending_.begin() + static_cast<long>(pending_.size() - kMaxPending));
    // The answer is taken once all the bytes its length announces are here, however many reads
    // they took; the wait for them is the command's own time-out.
    const auto found = FindAnswer(pending_, awaited_.load());
    if (!found) return;
    rx_.bytes.fill(0);
    std::copy_n(pending_.begin() + static_cast<long>(found->at), found->size, rx_.bytes.begin());
    rx_.size = found->size;
    pending_.clear();
    answerReady_ = true;
    rxReady_.notify_all();
}

void RadioLink::receiveLoop(std::stop_token st) {
    std::array<uint8_t, 512> buf{};
    while (!st.stop_requested()) {
        pollfd fds[2] = {{port_.fd(), POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents) break;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            // The device is gone (unplugged, or the other end of a pty closed).
            markLost();
            break;
        }
        if (!(fds[0].revents & POLLIN)) continue;
        const ssize_t n = ::read(port_.fd(), buf.data(), buf.size());
        if (n > 0) {
            handleBytes({buf.data(), static_cast<size_t>(n)});
            continue;
        }
        // A raw tty with no byte waiting answers 0 (or EAGAIN): that is no data, not a lost
        // device — the bytes poll() saw may have been purged by the next request meanwhile.
        // A device that went away answers EIO (and poll() reports the hang-up).
        if (n < 0 && (errno == EIO || errno == ENXIO || errno == ENODEV)) {
            markLost();
            return;
        }
    }
}

void RadioLink::markLost() {
    lost_.store(true);
    std::lock_guard lock(rxMutex_);
    rxReady_.notify_all();
}

}  // namespace tv::radio
