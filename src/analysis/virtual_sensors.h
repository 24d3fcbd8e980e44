#pragma once
// Virtual sensors: one series made of the series of several sensors of one kind (the fuel of all
// tanks, the passengers of all seats, the sum or mean of several temperatures), and what their
// reports need.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/datetime.h"

namespace tv::analysis {

template <class T>
struct Series {
    std::vector<core::DateTime> times;
    std::vector<T> values;
    size_t size() const { return std::min(times.size(), values.size()); }
    friend bool operator==(const Series&, const Series&) = default;
};

// A series held elsewhere: its samples are the first min(times, values) of both.
template <class T>
struct SeriesView {
    std::span<const core::DateTime> times;
    std::span<const T> values;

    SeriesView() = default;
    SeriesView(std::span<const core::DateTime> t, std::span<const T> v) : times(t), values(v) {}
    SeriesView(const Series<T>& s) : times(s.times), values(s.values) {}  // NOLINT: implicit
    size_t size() const { return std::min(times.size(), values.size()); }
};

using LevelSeries = Series<float>;         // litres; negative = absent
using PresenceSeries = Series<uint8_t>;    // passengers present
using CountSeries = Series<uint32_t>;      // boardings so far
using TemperatureSeries = Series<int8_t>;  // degrees Celsius

// Operations (SensData.OperCode of a virtual parameter).
inline constexpr uint8_t kVirtualSum = 1;
inline constexpr uint8_t kVirtualMean = 2;
// Parameters of a passenger virtual sensor (SensData.DataCode).
inline constexpr uint8_t kVirtualPresent = 1;
inline constexpr uint8_t kVirtualBoardings = 2;

// A virtual sensor has at most this many members.
inline constexpr size_t kMaxVirtualMembers = 255;

// The combined series of one virtual parameter: the times and the values of its kind (the other
// value lists stay empty).
struct VirtualSeries {
    std::vector<core::DateTime> times;
    std::vector<float> levels;
    std::vector<uint8_t> presence;
    std::vector<uint32_t> counts;
    std::vector<int8_t> temperatures;
    size_t size() const { return times.size(); }
    bool empty() const { return times.empty(); }
};

// One parameter of a virtual sensor, as the object's configuration defines it, with its series of
// the shown period.
struct VirtualParameter {
    std::vector<size_t> members;  // positions in the object's sensor list, in VirtList order
    uint8_t parameter =
        1;  // SensData.DataCode: for passengers kVirtualPresent or kVirtualBoardings
    uint8_t operation = kVirtualSum;
    uint8_t memberCode = 0;  // data code of the members (VSensors.Type)
    bool onChart = false;
    std::string title;  // Alias
    uint32_t colour = 0;
    int id = 0;               // SensData.ID, what a report refers to
    int virtualSensorId = 0;  // VSensors.ID
    bool hasReport = false;
    bool visible = true;
    VirtualSeries series;
    int maximum = 0;  // for the chart
    int minimum = 0;
};

// What the assembly loaded for one sensor of the object; only the lists of its kind are filled.
struct MemberSeries {
    std::span<const core::DateTime> times{};
    std::span<const float> levels{};        // clean litre levels
    std::span<const uint8_t> presence{};    // debounced presence
    std::span<const uint32_t> boardings{};  // running boardings
    std::span<const int8_t> temperatures{};
};

// The members of a VirtList: six-character pieces from its start, each naming the first sensor of
// the list whose serial, written with six digits, is that piece. Pieces without a sensor (removed
// from the object) are skipped, and so is a shorter piece at the end. At most kMaxVirtualMembers.
std::vector<size_t> ResolveMembers(std::string_view virtList, std::span<const uint32_t> serials);

// Sum of two level series. The series first meet at a common time: the one that is behind skips
// ahead, each time to its next sample on a ten-minute mark of the hour (hh:00, hh:10 ...), and when
// it runs out the sum is empty. From there every time stamp of either series gives one sample: its
// own level plus the other's level interpolated between the other's neighbouring samples. An absent
// level holds the series' last level; while a series has had no level yet the sum is absent
// (kLevelGap) rather than a number made up with the absent marker. The sum ends with the series
// that ends first.
LevelSeries SumLevelSeries(SeriesView<float> a, SeriesView<float> b);

// Sums of two step series: at every time stamp of either series (merged in time order, a common
// time once), the last value of each added up, from the first time both have a value. They end
// with the series that ends first; a series whose last time is before its first makes the sum
// empty. Presence sums are bytes.
PresenceSeries SumPresenceSeries(SeriesView<uint8_t> a, SeriesView<uint8_t> b);
CountSeries SumCountSeries(SeriesView<uint32_t> a, SeriesView<uint32_t> b);

// The series of a parameter that is on the chart or has a report (otherwise empty), from the
// members' series in `sensors` (indexed by sensor position). Members without samples are left out,
// also of the mean. One member gives a copy of its series; more are summed in member order. The
// mean divides the sum by the number of members with samples; for temperatures the sum is not
// wrapped before it is divided, so a mean of temperatures is always their true mean.
VirtualSeries CombineVirtualParameter(const VirtualParameter& parameter,
                                      std::span<const MemberSeries> sensors);

// Boardings of all members: per member the rises of its presence series, a present first sample
// counting as one.
uint64_t VirtualBoardings(const VirtualParameter& parameter, std::span<const MemberSeries> sensors);

}  // namespace tv::analysis
