#pragma once
// An object as a reading reads it: its channel and its sensors as the main database stores them.
#include <cstdint>
#include <string>
#include <vector>

namespace tv::reading {

struct ReadingSensor {
    std::string serialText;   // six digits at least, as shown and journaled
    std::string tableSerial;  // Sensors.Serial as stored
    uint32_t serial = 0;
    uint32_t password = 0;
    std::string dataCodeText;  // Sensors.Type as stored: a sensor whose code is not a number fails
    std::string alias;
    std::string name;  // the display name the user gave it (Sensors.Name)
};

// A sensor as the end-of-reading boxes name it, as the drains panel does: the vehicle, the
// sensor's display name and its serial ("«Бензовоз», Бак (№100101)"), or what of them it has.
std::string SensorInWarning(const std::string& objectName, const ReadingSensor& sensor);

struct ReadingObject {
    uint32_t id = 0;
    std::string chanText;  // 1-based radio channel as stored
    std::string name;
    std::vector<ReadingSensor> sensors;
};

}  // namespace tv::reading
