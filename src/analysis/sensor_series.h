#pragma once
// The records of one sensor for a period, as the reports and the chart use them: the rows of its
// archive tables merged into one timeline, each value in an array of its own, the largest and
// smallest values the chart scales by, and the calibration of a fuel sensor.
#include <array>
#include <cstdint>
#include <vector>

#include "analysis/calibration.h"
#include "analysis/driving_events.h"
#include "core/datetime.h"

namespace tv::analysis {

// A pitch or roll sample that the sensor did not send.
inline constexpr uint8_t kNoAngle = 255;

struct SensorMaxima {
    int level = 0;  // truncated; litres once the calibration is applied
    int pitch = 0;
    int roll = 0;
    std::array<int, kCounterCount> counters{};
    int boardings = 0;
    int angle = 0;
    int temperatureMax = 0;  // the largest positive temperature, 0 when none is
    int temperatureMin = 0;  // the smallest negative temperature, 0 when none is
    int rotationMax = 0;
    int rotationMin = 0;
};

// Only the arrays of the columns read are filled, each with one value per time; a value that a
// sample does not have holds its absent marker (kLevelGap, kNoTemperature, kNoAngle, kNoMovement,
// kNoCounter, kNoEmergency).
struct SensorSeries {
    int code = 0;
    std::vector<core::DateTime> times;  // ascending
    std::vector<float> levels;
    std::vector<int8_t> temperatures;
    std::vector<uint8_t> pitch;
    std::vector<uint8_t> roll;
    std::vector<uint8_t> movement;
    std::array<std::vector<uint16_t>, kCounterCount> counters;
    std::vector<uint8_t> emergencies;
    std::vector<uint8_t> states;      // output, input, container or jammer states
    std::vector<int16_t> angles;      // tilt and excavator angles
    std::vector<int16_t> rotations;   // signed, as the sensors send them
    std::vector<uint8_t> presence;    // passengers, debounced
    std::vector<uint32_t> boardings;  // passengers, running count
    SensorMaxima maxima;
    CalibrationTable calibration;

    size_t size() const { return times.size(); }
};

}  // namespace tv::analysis
