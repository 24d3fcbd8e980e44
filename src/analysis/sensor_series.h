#pragma once
// The records of one sensor for a period, as the reports and the chart use them: the rows of its
// archive tables merged into one timeline, each value in an array of its own, the largest and
// smallest values the chart scales by, and the calibration of a fuel sensor.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/calibration.h"
#include "analysis/trips.h"
#include "core/datetime.h"
#include "store/sqlite.h"

namespace tv::analysis {

// A pitch or roll sample that the sensor did not send.
inline constexpr uint8_t kNoAngle = 255;

// The four driving-event counters in the order their columns and parameters have.
enum CounterIndex : size_t { kPotholes, kAccelerations, kBrakings, kTurns };
inline constexpr size_t kCounterCount = 4;

// The parameter numbers and report codes that concern one sensor: its own and those of the
// virtual sensors it is a member of.
struct SensorCodes {
    std::vector<int> reports;
    std::vector<int> virtualReports;
    std::vector<int> chart;
    std::vector<int> virtualChart;
};

// What is read of a sensor's tables: the column mask of the period queries, and whether the
// running boardings of a passenger sensor are asked for.
struct ColumnNeeds {
    uint16_t mask = 0;
    bool boardings = false;
    bool any() const { return mask != 0; }
};

ColumnNeeds NeededColumns(int code, const SensorCodes& codes);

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
    TTarTable calibration;

    size_t size() const { return times.size(); }
};

// Reads the records of the period from an open sensor database: the tables that hold a needed
// column, each ordered by time and merged into one timeline (a time present in several tables
// gives one sample). Passenger states are debounced with `psgIntMinutes`. Rows whose time is not
// a valid date are left out. SQLITE_OK, or the code of the first statement that failed (the
// series is then incomplete). The calibration is not read here.
int LoadSensorSeries(store::Connection& db, int code, const ColumnNeeds& needs,
                     const ReportPeriod& period, int psgIntMinutes, SensorSeries& out);

}  // namespace tv::analysis
