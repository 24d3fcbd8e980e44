#pragma once
// Passenger sensors: the presence series cleaned of short flickers, the running count of
// boardings, and the passenger report.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analysis/report_table.h"
#include "analysis/trips.h"
#include "core/datetime.h"

namespace tv::analysis {

inline constexpr uint8_t kPresent = 1;
inline constexpr uint8_t kAbsent = 0;

// The presence series of stored State values (read as reals): each value truncated to an integer,
// then every record that follows the previous one within `psgIntMinutes` whole minutes is taken for
// a flicker: that previous record and the new one both take the state of the record before them.
// From the third record on; the first two always keep their own states.
std::vector<uint8_t> DebouncePassengers(std::span<const double> raw,
                                        std::span<const core::DateTime> times, int psgIntMinutes);

// Running number of boardings (rises from absent to present; a series that starts with a
// passenger present starts at 1). The last element is the period's total.
std::vector<uint32_t> CountBoardings(std::span<const uint8_t> presence);

// The first row of the passenger table, written only while the table holds just its header: the
// period's start and end and its length.
void WritePassengerPeriodRow(ReportTable& table, const ReportPeriod& period);

// The sensor's section of the passenger table: the period row (see above), a section titled with
// the name and the number of boardings, then one row per presence that ended within the series
// (start, end, length). A presence still open at the last sample is counted but not listed: its
// end is not known yet. Returns the number of boardings.
unsigned ListPassengerPresence(ReportTable& table, std::span<const uint8_t> presence,
                               std::span<const core::DateTime> times, const std::string& name,
                               const ReportPeriod& period);

// "Бак (пассажиров за период - 3)"
std::string PassengerSectionTitle(const std::string& name, uint64_t boardings);

}  // namespace tv::analysis
