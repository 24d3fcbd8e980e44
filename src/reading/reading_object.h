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
};

struct ReadingObject {
    uint32_t id = 0;
    std::string chanText;  // 1-based radio channel as stored
    std::vector<ReadingSensor> sensors;
};

}  // namespace tv::reading
