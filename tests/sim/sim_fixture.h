#pragma once
// A reader with a small fleet on a pseudo-terminal, on a clock the test moves by hand.
#include <memory>

#include "core/datetime.h"
#include "sim/device.h"
#include "sim/pty_client.h"
#include "sim/pty_server.h"
#include "support/sim_port.h"

namespace tv::sim::test {

inline core::DateTime At(int day, int hour, int minute = 0) {
    return *core::EncodeDateTime({2024, 3, day, hour, minute, 0, 0});
}

// Channel 2 (1 in frames): a full fuel sensor, a level-only one, an engine-hours sensor that sets
// its clock by parameter, and a jammer detector.
inline constexpr uint32_t kFuelFull = 0x0A0B0C;
inline constexpr uint32_t kFuelLevel = 200201;
inline constexpr uint32_t kEngine = 200203;
inline constexpr uint32_t kJammer = 200204;
inline constexpr uint8_t kChannel = 1;

inline Fleet SmallFleet() {
    Fleet f;
    f.seed = 7;
    f.start = At(1, 8);
    ObjectConfig o;
    o.name = "Тест";
    o.channel = kChannel + 1;
    using tv::test::SimSensor;
    o.sensors = {SimSensor(15, kFuelFull, 0x01020304), SimSensor(14, kFuelLevel, 4444),
                 SimSensor(53, kEngine, 6666), SimSensor(42, kJammer, 7777)};
    f.objects = {o};
    return f;
}

// The shared simulated port, with the program's end opened on it.
class SimOnPty {
  public:
    explicit SimOnPty(const Fleet& fleet, core::DateTime now, ServerOptions options = {})
        : port_(fleet, now, std::move(options)) {
        if (port_.ready()) client_ = std::make_unique<PortClient>(port_.path());
    }

    bool ready() const { return port_.ready() && client_ && client_->isOpen(); }
    void setNow(core::DateTime t) { port_.setNow(t); }
    core::DateTime now() const { return port_.now(); }
    Reader& reader() { return port_.reader(); }
    PtyServer& server() { return port_.server(); }
    PortClient& port() { return *client_; }

  private:
    tv::test::SimPort port_;
    std::unique_ptr<PortClient> client_;
};

}  // namespace tv::sim::test
