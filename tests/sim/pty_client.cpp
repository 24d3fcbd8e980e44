/*
 * The test's end of the simulated reader link: the constructor opens the pseudo-terminal raw and
 * non-blocking at 230400 baud, readChunk waits with poll for a single read, readFrame gathers
 * chunks until the length byte says a frame is whole, and transact sends a built frame before
 * calling readFrame. Each transact call advances the shared sequence counter.
 */
#include "sim/pty_client.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace tv::sim::test {

PortClient::PortClient(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return;
    termios tio{};
    tcgetattr(fd_, &tio);
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&tio, B230400);
    cfsetospeed(&tio, B230400);
    tcsetattr(fd_, TCSANOW, &tio);
    // Drops anything queued before opening, so reads see only answers to this client's requests.
    tcflush(fd_, TCIOFLUSH);
}

PortClient::~PortClient() {
    if (fd_ >= 0) close(fd_);
}

bool PortClient::send(std::span<const uint8_t> bytes) {
    // A short write counts as failure and is not retried.
    return write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

std::vector<uint8_t> PortClient::readChunk(std::chrono::milliseconds limit) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(limit.count())) <= 0 || !(p.revents & POLLIN)) return {};
    uint8_t buf[512];
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) return {};
    return {buf, buf + n};
}

std::vector<uint8_t> PortClient::readFrame(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::vector<uint8_t> got;
    // The second byte is the length, and a whole frame is that plus 3 bytes: got[1] == 5 means 8
    // bytes in all.
    while (got.size() < 2 || got.size() < static_cast<size_t>(got[1]) + 3) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        // When time runs out, whatever has been gathered so far is returned, possibly a partial
        // frame.
        if (left.count() <= 0) break;
        auto chunk = readChunk(left);
        got.insert(got.end(), chunk.begin(), chunk.end());
    }
    return got;
}

bool PortClient::hungUp(std::chrono::milliseconds limit) {
    pollfd p{fd_, POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (poll(&p, 1, 50) > 0) {
            if (p.revents & (POLLHUP | POLLERR)) return true;
            uint8_t b[256];
            // A read failing with EIO counts as a hang-up, just as POLLHUP does.
            if (read(fd_, b, sizeof b) < 0 && errno == EIO) return true;
        }
    }
    return false;
}

std::vector<uint8_t> PortClient::transact(uint8_t command, std::span<const uint8_t> payload,
                                          std::chrono::milliseconds limit) {
    // The counter is uint8_t, so the first request carries 1 and 255 wraps to 0.
    const auto frame = radio::BuildFrame(++sequence_, command, payload);
    if (!frame || !send(frame->view())) return {};
    return readFrame(limit);
}

std::vector<uint8_t> RelayPayload(uint32_t serial, uint8_t function, uint32_t password,
                                  std::vector<uint8_t> args) {
    std::vector<uint8_t> p(10);
    // 10 header bytes, plus the arguments, plus one; a single argument gives 12.
    p[0] = static_cast<uint8_t>(10 + args.size() + 1);
    radio::PutU24(&p[1], serial);
    p[4] = function;
    p[5] = (function == 0x14 || function == 0x15) ? 0 : 1;
    radio::PutU32(&p[6], password);
    p.insert(p.end(), args.begin(), args.end());
    return p;
}

}  // namespace tv::sim::test
