#pragma once
// The simulated reader on a pseudo-terminal with a clock the test sets by hand, for tests that
// drive the program's side of the link (the program opens the port itself).
#include <atomic>
#include <memory>
#include <string>

#include "core/datetime.h"
#include "sim/device.h"
#include "sim/pty_server.h"

namespace tv::test {

class SimPort {
  public:
    SimPort(const sim::Fleet& fleet, core::DateTime now, sim::ServerOptions options = {})
        : now_(now), reader_(fleet, now) {
        options.clock = [this] { return now_.load(); };
        options.seed = fleet.seed;
        if (options.faults == sim::FaultPlan{}) options.faults = fleet.faults;
        server_ = std::make_unique<sim::PtyServer>(reader_, std::move(options));
        started_ = server_->start(&error_);
    }

    bool ready() const { return started_; }
    const std::string& error() const { return error_; }
    std::string path() const { return server_->slavePath(); }
    void setNow(core::DateTime t) { now_ = t; }
    core::DateTime now() const { return now_; }
    sim::Reader& reader() { return reader_; }
    sim::PtyServer& server() { return *server_; }

  private:
    std::atomic<core::DateTime> now_;
    sim::Reader reader_;
    std::unique_ptr<sim::PtyServer> server_;
    bool started_ = false;
    std::string error_;
};

inline sim::SensorConfig SimSensor(uint8_t code, uint32_t serial, uint32_t password) {
    sim::SensorConfig s;
    s.dataCode = code;
    s.serial = serial;
    s.password = password;
    return s;
}

}  // namespace tv::test
