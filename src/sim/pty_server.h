#pragma once
// The reader as the program meets it: the slave side of a pseudo-terminal, raw 8N1, served by one
// thread that waits in ppoll() on the master and answers each request frame through the device and
// the fault plan. Unplugging closes the pseudo-terminal, as pulling the USB plug removes the port.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/device.h"
#include "sim/faults.h"

namespace tv::sim {

struct ServerOptions {
    std::string linkPath;  // a symlink kept to the slave while the reader is plugged in
    Timing timing;
    FaultPlan faults;
    uint64_t seed = 1;
    std::function<core::DateTime()> clock;        // the present; core::Now when empty
    std::function<void(const std::string&)> log;  // one line per event; may be empty
};

struct ServerStats {
    uint64_t requests = 0;  // whole request frames received
    uint64_t answers = 0;   // answers written (not lost)
    uint64_t dropped = 0;   // bytes that were not part of a valid frame
    // Bytes of the request frames served and of the answers written: what the exchanges put on
    // the wire, the measure of a reading's speed against the line's.
    uint64_t requestBytes = 0;
    uint64_t answerBytes = 0;
    int unplugs = 0;
    FaultCounts faults;
};

class PtyServer {
  public:
    PtyServer(Reader& reader, ServerOptions options);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Opens the pseudo-terminal, makes the link and starts serving. False with a message when the
    // pseudo-terminal or the link cannot be made.
    bool start(std::string* error);
    // Ends the serving thread, closes the pseudo-terminal and removes the link. Safe to repeat.
    void stop();

    // The slave's path; empty while unplugged.
    std::string slavePath() const;
    bool plugged() const;
    // Waits until the reader is (un)plugged or the time is up; true when it is.
    bool waitPlugged(bool plugged, std::chrono::milliseconds limit) const;

    void setFaults(const FaultPlan& faults);
    ServerStats stats() const;

  private:
    using Clock = std::chrono::steady_clock;

    bool openPty(std::string* error);
    void closePty();
    // The port and its link are in place: tell whoever waits for it.
    void announcePlugged();
    bool updateLink(std::string* error);
    void run(std::stop_token stop);
    void onBytes(Clock::time_point now);
    void serveFrame(std::span<const uint8_t> frame, Clock::time_point now);
    void log(const std::string& line) const;

    Reader& reader_;
    ServerOptions options_;
    FaultInjector injector_;

    mutable std::mutex mutex_;  // the fields below, shared with the caller's thread
    mutable std::condition_variable changed_;
    std::string slavePath_;
    bool plugged_ = false;
    ServerStats stats_;
    FaultPlan faults_;

    // Owned by the serving thread once it runs.
    int master_ = -1;
    int slave_ = -1;  // held open so the master never sees a hang-up between the program's opens
    int wake_ = -1;   // eventfd that ends a ppoll() for stop()
    std::vector<uint8_t> input_;
    Clock::time_point lastInput_{};
    std::multimap<Clock::time_point, std::vector<uint8_t>> pending_;
    bool unplugPending_ = false;
    bool unpluggedOnce_ = false;
    Clock::time_point unplugAt_{};
    Clock::time_point replugAt_{};
    bool replugPending_ = false;
    std::jthread thread_;
};

}  // namespace tv::sim
