/*
 * Serves the simulated reader on a pseudo-terminal. start() opens it, points the link at its
 * slave, announces the plug and launches a thread running run(). run() waits in ppoll() on the
 * eventfd and the master, and hands incoming bytes to onBytes(), which cuts out valid frames for
 * serveFrame(). serveFrame() asks the reader for an exchange and the fault injector for timed
 * writes, which it queues in pending_. run() writes each queued answer when it is due and carries
 * out scheduled unplugs and replugs. mutex_ guards what the caller's thread also reads or sets:
 * the path, the plugged flag, the stats and the fault plan.
 */
#include "sim/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tv::sim {
namespace {

// A partial frame that gets no more bytes for this long is noise, not the start of a request.
constexpr auto kStaleInput = std::chrono::milliseconds(200);

// Two upper-case hex digits per byte, separated by blanks, with the last blank dropped: {0x31,
// 0x0A} gives "31 0A". b has room for two digits, a blank and the terminator.
std::string Hex(std::span<const uint8_t> bytes) {
    std::string s;
    char b[4];
    for (uint8_t c : bytes) {
        std::snprintf(b, sizeof b, "%02X ", c);
        s += b;
    }
    if (!s.empty()) s.pop_back();
    return s;
}

}  // namespace

// injector_ is initialised from options_.seed, which works because options_ is declared before
// injector_ and is already moved in. The fault plan is copied into faults_ so that setFaults() can
// replace it under the mutex. An empty clock is filled in so that serveFrame() can always call it.
PtyServer::PtyServer(Reader& reader, ServerOptions options)
    : reader_(reader), options_(std::move(options)), injector_(options_.seed) {
    faults_ = options_.faults;
    if (!options_.clock) options_.clock = [] { return core::Now(); };
}

PtyServer::~PtyServer() {
    stop();
}

void PtyServer::log(const std::string& line) const {
    if (options_.log) options_.log(line);
}

bool PtyServer::openPty(std::string* error) {
    int m = -1, s = -1;
    if (openpty(&m, &s, nullptr, nullptr, nullptr) != 0) {
        if (error) *error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    // Raw 8N1 with the reader's speed: a cooked line would mangle binary frames.
    termios tio{};
    tcgetattr(s, &tio);
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    cfsetispeed(&tio, B230400);
    cfsetospeed(&tio, B230400);
    tcsetattr(s, TCSANOW, &tio);
    // The master is made non-blocking so that the read loop in onBytes() ends once the kernel
    // buffer is drained instead of blocking the serving thread.
    fcntl(m, F_SETFL, fcntl(m, F_GETFL) | O_NONBLOCK);
    fcntl(m, F_SETFD, FD_CLOEXEC);
    fcntl(s, F_SETFD, FD_CLOEXEC);
    const char* name = ttyname(s);
    // The descriptors and the path are published under the mutex because slavePath() may read them
    // from the caller's thread.
    std::lock_guard lock(mutex_);
    master_ = m;
    slave_ = s;
    slavePath_ = name ? name : "";
    input_.clear();
    return true;
}

void PtyServer::announcePlugged() {
    std::lock_guard lock(mutex_);
    plugged_ = true;
    changed_.notify_all();
}

// Queued answers and partial input are discarded, so nothing received or due before an unplug
// reaches the next pseudo-terminal. The notify wakes any waitPlugged(false).
void PtyServer::closePty() {
    std::lock_guard lock(mutex_);
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    master_ = slave_ = -1;
    slavePath_.clear();
    plugged_ = false;
    pending_.clear();
    input_.clear();
    if (!options_.linkPath.empty()) unlink(options_.linkPath.c_str());
    changed_.notify_all();
}

bool PtyServer::updateLink(std::string* error) {
    if (options_.linkPath.empty()) return true;
    // A new link is made beside the old one and renamed over it, so that the path never points
    // nowhere while the reader is plugged in.
    const std::string tmp = options_.linkPath + ".new" + std::to_string(getpid());
    unlink(tmp.c_str());
    if (symlink(slavePath().c_str(), tmp.c_str()) != 0 ||
        rename(tmp.c_str(), options_.linkPath.c_str()) != 0) {
        if (error)
            *error = "cannot make the link " + options_.linkPath + ": " + std::strerror(errno);
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

// The order matters: the eventfd must exist before the thread can be woken, and the port and its
// link are in place before anyone is told the reader is plugged. A second call while the thread
// runs does nothing.
bool PtyServer::start(std::string* error) {
    if (thread_.joinable()) return true;
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) {
        if (error) *error = std::string("cannot make an eventfd: ") + std::strerror(errno);
        return false;
    }
    if (!openPty(error)) return false;
    if (!updateLink(error)) {
        closePty();
        return false;
    }
    announcePlugged();
    log("reader plugged in on " + slavePath());
    thread_ = std::jthread([this](std::stop_token st) { run(st); });
    return true;
}

void PtyServer::stop() {
    if (thread_.joinable()) {
        // Writing to the eventfd ends a ppoll() that may be waiting without limit, so the thread
        // sees the stop request. Joining before closePty() ensures the thread no longer uses the
        // master when it is closed.
        thread_.request_stop();
        const uint64_t one = 1;
        [[maybe_unused]] auto n = write(wake_, &one, sizeof one);
        thread_.join();
    }
    closePty();
    if (wake_ >= 0) close(wake_);
    wake_ = -1;
}

std::string PtyServer::slavePath() const {
    std::lock_guard lock(mutex_);
    return slavePath_;
}

bool PtyServer::plugged() const {
    std::lock_guard lock(mutex_);
    return plugged_;
}

bool PtyServer::waitPlugged(bool plugged, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // changed_ is notified by announcePlugged() and closePty(); the predicate covers spurious
    // wake-ups and a state already reached.
    return changed_.wait_for(lock, limit, [&] { return plugged_ == plugged; });
}

void PtyServer::setFaults(const FaultPlan& faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
}

ServerStats PtyServer::stats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

void PtyServer::run(std::stop_token stop) {
    // Answers are due to the microsecond; the kernel's default slack of 50 µs on every timed
    // wait would add up over thousands of exchanges.
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    while (!stop.stop_requested()) {
        auto now = Clock::now();
        // Sleep until the next write, unplug or plug-in is due, or without limit.
        std::optional<Clock::time_point> due;
        // Keeps the earliest of the deadlines offered.
        auto consider = [&](Clock::time_point t) { due = due ? std::min(*due, t) : t; };
        if (!pending_.empty()) consider(pending_.begin()->first);
        if (unplugPending_) consider(unplugAt_);
        if (replugPending_) consider(replugAt_);
        if (!input_.empty()) consider(lastInput_ + kStaleInput);
        // To the microsecond: a time-out rounded up to whole milliseconds would hold every answer
        // back by up to a millisecond, which alone costs a reading a tenth of the wire's speed.
        timespec timeout{};
        if (due) {
            // A deadline already past is clamped to zero, so ppoll() returns at once instead of
            // receiving a negative time.
            const auto ns = std::max<int64_t>(
                std::chrono::ceil<std::chrono::nanoseconds>(*due - now).count(), 0);
            timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
            timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        }
        pollfd fds[2] = {{wake_, POLLIN, 0}, {master_, POLLIN, 0}};
        // While unplugged the master is -1, so only the eventfd is watched, and only a stop, or a
        // deadline such as a replug, ends the wait.
        const nfds_t n = master_ >= 0 ? 2 : 1;
        const int r = ppoll(fds, n, due ? &timeout : nullptr, nullptr);
        // An interrupted wait simply loops; any other ppoll() error ends the serving thread.
        if (r < 0 && errno != EINTR) break;
        if (stop.stop_requested()) break;
        now = Clock::now();
        if (n == 2 && (fds[1].revents & POLLIN)) onBytes(now);

        // A partial frame left untouched for kStaleInput is counted as dropped bytes and
        // discarded.
        if (!input_.empty() && now - lastInput_ >= kStaleInput) {
            std::lock_guard lock(mutex_);
            stats_.dropped += input_.size();
            input_.clear();
        }
        // pending_ is ordered by due time, and answers due at the same instant keep their order of
        // insertion. The loop stops if the master has been closed.
        while (!pending_.empty() && pending_.begin()->first <= now && master_ >= 0) {
            const auto& bytes = pending_.begin()->second;
            log("<- " + Hex(bytes));
            if (write(master_, bytes.data(), bytes.size()) < 0)
                log(std::string("write failed: ") + std::strerror(errno));
            pending_.erase(pending_.begin());
        }
        if (unplugPending_ && unplugAt_ <= now) {
            unplugPending_ = false;
            closePty();
            {
                std::lock_guard lock(mutex_);
                ++stats_.unplugs;
            }
            log("reader unplugged");
            // A negative replugMs leaves the reader unplugged until the server is stopped.
            int replugMs = -1;
            {
                std::lock_guard lock(mutex_);
                replugMs = faults_.replugMs;
            }
            if (replugMs >= 0) {
                replugPending_ = true;
                replugAt_ = now + std::chrono::milliseconds(replugMs);
            }
        }
        if (replugPending_ && replugAt_ <= now) {
            replugPending_ = false;
            std::string error;
            // A failed replug is only logged; replugPending_ is already cleared.
            if (openPty(&error) && updateLink(&error)) {
                announcePlugged();
                log("reader plugged in on " + slavePath());
            } else {
                log(error);
            }
        }
    }
}

void PtyServer::onBytes(Clock::time_point now) {
    uint8_t buf[1024];
    for (;;) {
        // Reads until the non-blocking master reports nothing more (0, or -1 with EAGAIN). Each
        // chunk moves lastInput_ forward.
        const ssize_t r = read(master_, buf, sizeof buf);
        if (r <= 0) break;
        input_.insert(input_.end(), buf, buf + r);
        lastInput_ = now;
    }
    // Take every whole frame from the front; resynchronise on the start byte after noise.
    size_t at = 0;
    uint64_t dropped = 0;
    // Once an unplug is scheduled no further frames are served; the bytes left over are cleared
    // when closePty() runs.
    while (at < input_.size() && !unplugPending_) {
        if (input_[at] != radio::kFrameStart) {
            ++at;
            ++dropped;
            continue;
        }
        // A frame whose length byte has not arrived yet stays in input_ for the next read.
        if (input_.size() - at < 2) break;
        // The byte after the start byte gives the frame length: a value of 4 means 7 bytes, the
        // last of them the checksum. Values below 2 are taken as noise.
        const size_t need = static_cast<size_t>(input_[at + 1]) + 3;
        if (input_[at + 1] < 2) {
            ++at;
            ++dropped;
            continue;
        }
        if (input_.size() - at < need) break;
        const std::span<const uint8_t> frame(input_.data() + at, need);
        // On a bad checksum only the start byte is skipped, so a real start byte inside the
        // rejected span can still be found.
        if (frame.back() != radio::FrameChecksum(frame)) {
            ++at;
            ++dropped;
            continue;
        }
        serveFrame(frame, now);
        at += need;
    }
    // Only bytes scanned or served are removed; an incomplete frame at the end is kept.
    input_.erase(input_.begin(), input_.begin() + static_cast<ptrdiff_t>(at));
    if (dropped) {
        std::lock_guard lock(mutex_);
        stats_.dropped += dropped;
    }
}

void PtyServer::serveFrame(std::span<const uint8_t> frame, Clock::time_point now) {
    log("-> " + Hex(frame));
    {
        // Once N requests were served the plug comes out: the next one finds no reader. Pulling
        // it only after an answer was written would race the program's read of that answer.
        std::lock_guard lock(mutex_);
        // With unplugAfter 0 the very first request is counted but not answered. unplugAt_ is set
        // to now, so run() pulls the plug in the same pass, right after onBytes() returns.
        if (faults_.unplugAfter >= 0 && !unpluggedOnce_ &&
            stats_.requests >= static_cast<uint64_t>(faults_.unplugAfter)) {
            ++stats_.requests;
            unpluggedOnce_ = true;
            unplugPending_ = true;
            unplugAt_ = now;
            return;
        }
    }
    const Exchange ex = reader_.handle(frame, options_.clock());
    FaultPlan faults;
    {
        std::lock_guard lock(mutex_);
        faults = faults_;
    }
    const auto writes = injector_.plan(ex, frame.size(), faults, options_.timing);
    for (const auto& w : writes) {
        // Fractional milliseconds become microseconds after receipt: atMs 1.25 is due 1250 µs
        // after now.
        const auto at = now + std::chrono::microseconds(static_cast<int64_t>(w.atMs * 1000.0));
        pending_.emplace(at, w.bytes);
    }
    std::lock_guard lock(mutex_);
    ++stats_.requests;
    stats_.requestBytes += frame.size();
    for (const auto& w : writes) stats_.answerBytes += w.bytes.size();
    // answers counts only requests that led to at least one write.
    if (!writes.empty()) ++stats_.answers;
    stats_.faults = injector_.counts();
}

}  // namespace tv::sim
