#pragma once
// What a reading learnt of a sensor beside its records: its battery said it was low, its clock was
// more than five minutes off the computer's. Kept in Data/SensorFacts.txt, a line per fact, so that
// the fleet overview warns of them from what happened, whatever language the reading ran in.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/report_period.h"
#include "core/datetime.h"
#include "core/file_replacement.h"
#include "store/paths.h"

namespace tv::report {

enum class SensorFactKind : uint8_t {
    kLowBattery,
    kClockOff,
};
// The names the record stores.
inline constexpr std::array<std::string_view, 2> kSensorFactKindNames = {"lowBattery", "clockOff"};

struct SensorFact {
    int64_t objectId = 0;
    std::string serialText;
    SensorFactKind kind = SensorFactKind::kLowBattery;
    core::DateTime time = 0;  // of the reading that learnt it
    friend bool operator==(const SensorFact&, const SensorFact&) = default;
};

// How long the record keeps a fact: longer than any period a fleet overview is asked for in
// practice, short enough that a reading every day for years keeps a small file.
inline constexpr int kSensorFactsKeptDays = 400;

// The record's text, a line per fact ("object<TAB>time<TAB>serial<TAB>kind"), and back; lines
// that cannot be read are skipped.
std::string SensorFactsText(const std::vector<SensorFact>& facts);
std::vector<SensorFact> ParseSensorFacts(std::string_view text);

std::filesystem::path SensorFactsPath(const store::DataPaths& paths);
// Adds a fact to the record, dropping the facts older than kSensorFactsKeptDays before it.
core::FileError NoteSensorFact(const store::DataPaths& paths, const SensorFact& fact);
// The facts learnt within the period, in the record's order; none when there is no record.
std::vector<SensorFact> SensorFactsIn(const store::DataPaths& paths,
                                      const analysis::ReportPeriod& period);

}  // namespace tv::report
