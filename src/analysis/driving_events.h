#pragma once
// The driving-quality report: totals of the event counters and the list of overturns.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "analysis/report_table.h"
#include "core/datetime.h"

namespace tv::analysis {

// A counter sample that the sensor did not send.
inline constexpr uint16_t kNoCounter = 0xFFFF;
// A sample without an emergency code, and the code of an overturn.
inline constexpr uint8_t kNoEmergency = 255;
inline constexpr uint8_t kOverturn = 1;

// The four driving-event counters in the order their columns and parameters have, and beside
// them their titles in the driving-quality table, which lists them in the same order.
enum CounterIndex : size_t { kPotholes, kAccelerations, kBrakings, kTurns };
inline constexpr size_t kCounterCount = 4;
inline constexpr std::array<std::string_view, kCounterCount> kCounterTitles = {
    core::TranslateLater("Попадание в ямы"), core::TranslateLater("Резкие ускорения"),
    core::TranslateLater("Резкие торможения"), core::TranslateLater("Резкие повороты")};

inline constexpr std::string_view kOverturnText = core::TranslateLater("Переворот автомобиля");

// Events in a counter series. A counter rises with every event and restarts from 0 when the
// sensor starts a new counting interval, so the total is the value each interval reached before
// the counter fell, plus the value the last interval reached. Absent samples are skipped.
uint64_t TotalDrivingEvents(std::span<const uint16_t> counter);

// One row of the driving-quality table: the title and the total. Returns the total.
uint64_t CountDrivingEvents(ReportTable& table, std::span<const uint16_t> counter,
                            const std::string& title);

// One row of the emergencies table per overturn (its time), or an appended "Нет" when there is
// none. Returns the number of overturns.
size_t ListOverturns(ReportTable& table, std::span<const uint8_t> codes,
                     std::span<const core::DateTime> times);

}  // namespace tv::analysis
