#pragma once
// A reader with a small fleet on a pseudo-terminal, on a clock the test moves by hand.
#include <atomic>
#include <memory>

#include "core/datetime.h"
#include "sim/device.h"
#include "sim/pty_client.h"
#include "sim/pty_server.h"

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
    auto sensor = [](uint8_t code, uint32_t serial, uint32_t password) {
        SensorConfig s;
        s.dataCode = code;
        s.serial = serial;
        s.password = password;
        return s;
    };
    o.sensors = {sensor(15, kFuelFull, 0x01020304), sensor(14, kFuelLevel, 4444),
                 sensor(53, kEngine, 6666), sensor(42, kJammer, 7777)};
    f.objects = {o};
    return f;
}

class SimOnPty {
public:
    explicit SimOnPty(const Fleet& fleet, core::DateTime now, ServerOptions options = {})
        : now_(now), reader_(fleet, now) {
        options.clock = [this] { return now_.load(); };
        options.seed = fleet.seed;
        if (options.faults == FaultPlan{}) options.faults = fleet.faults;
        server_ = std::make_unique<PtyServer>(reader_, std::move(options));
        std::string error;
        started_ = server_->start(&error);
        if (started_) client_ = std::make_unique<PortClient>(server_->slavePath());
    }

    bool ready() const { return started_ && client_ && client_->isOpen(); }
    void setNow(core::DateTime t) { now_ = t; }
    core::DateTime now() const { return now_; }
    Reader& reader() { return reader_; }
    PtyServer& server() { return *server_; }
    PortClient& port() { return *client_; }
    void reopenPort() { client_ = std::make_unique<PortClient>(server_->slavePath()); }

private:
    std::atomic<core::DateTime> now_;
    Reader reader_;
    std::unique_ptr<PtyServer> server_;
    std::unique_ptr<PortClient> client_;
    bool started_ = false;
};

}  // namespace tv::sim::test
