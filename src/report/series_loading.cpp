#include "report/series_loading.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "analysis/driving_events.h"
#include "analysis/fuel_filter.h"
#include "analysis/passengers.h"
#include "core/catalogue.h"
#include "store/sensor_db.h"

namespace tv::report {
namespace {

using analysis::CountBoardings;
using analysis::DebouncePassengers;
using analysis::HasLevel;
using analysis::kCounterCount;
using analysis::kLevelGap;
using analysis::kNoAngle;
using analysis::kNoCounter;
using analysis::kNoEmergency;
using analysis::kNoMovement;
using analysis::kNoTemperature;
using analysis::ReportPeriod;
using analysis::SensorMaxima;
using analysis::SensorSeries;

using core::DateTime;
using core::SensorKind;

// Passenger parameter of the running count.
constexpr int kBoardingsParameter = 2;
// The passenger table has one column, State, whichever parameter asks for it.
constexpr uint16_t kPassengerState = 0x001;

enum class Field : uint8_t {
    kLevel,
    kTemperature,
    kPitch,
    kRoll,
    kMovement,
    kPotholes,
    kAccelerations,
    kBrakings,
    kTurns,
    kEmergency,
    kState,
    kAngle,
    kRotation,
};

constexpr size_t kFieldCount = 13;

struct ColumnField {
    std::string_view column;
    Field field;
};

// The columns of the archive tables by the name the period query gives them.
constexpr ColumnField kColumnFields[] = {
    {"Fuel", Field::kLevel},          {"Temper", Field::kTemperature}, {"Tan", Field::kPitch},
    {"Kren", Field::kRoll},           {"Move", Field::kMovement},      {"Hole", Field::kPotholes},
    {"Boost", Field::kAccelerations}, {"Brake", Field::kBrakings},     {"Turn", Field::kTurns},
    {"Code", Field::kEmergency},      {"State", Field::kState},        {"Ang", Field::kAngle},
    {"Rot", Field::kRotation},
};

std::optional<Field> FieldOfColumn(std::string_view name) {
    for (const ColumnField& c : kColumnFields)
        if (c.column == name) return c.field;
    return std::nullopt;
}

// Values are read into floats: every stored value (levels with one decimal, bytes, 16-bit
// counters) is a float exactly, and half the width of a double halves the memory a year of rows
// passes through.
using Stored = float;

// What a sample without the value holds.
Stored AbsentValue(Field f) {
    switch (f) {
        case Field::kLevel:
            return kLevelGap;
        case Field::kTemperature:
            return kNoTemperature;
        case Field::kPitch:
        case Field::kRoll:
            return kNoAngle;
        case Field::kMovement:
            return kNoMovement;
        case Field::kPotholes:
        case Field::kAccelerations:
        case Field::kBrakings:
        case Field::kTurns:
            return kNoCounter;
        case Field::kEmergency:
            return kNoEmergency;
        default:
            return 0;
    }
}

// The rows of one archive table: times and, per selected column, its values.
struct TableRows {
    std::vector<DateTime> times;
    std::vector<Field> fields;
    std::vector<std::vector<Stored>> values;  // parallel to fields
};

// One value: integers read as integers, a missing value as the field's absent marker. Inline: it
// is fetched for every value of every row.
inline Stored Value(const store::StoredNumber& v, Stored absent) {
    switch (v.kind) {
        case store::StoredNumber::Kind::kInteger:
            return static_cast<Stored>(v.integer);
        case store::StoredNumber::Kind::kNull:
            return absent;
        default:
            return static_cast<Stored>(v.real);
    }
}

// The rows of each table read on their own, for the full merge.
class TableCollector : public store::PeriodRowSink {
  public:
    void table(std::span<const std::string> columns) override {
        TableRows& rows = tables_.emplace_back();
        index_.clear();
        for (size_t c = 0; c < columns.size(); ++c) {
            if (const auto f = FieldOfColumn(columns[c])) {
                rows.fields.push_back(*f);
                index_.push_back(c);
            }
        }
        rows.values.resize(rows.fields.size());
    }
    bool row(std::string_view dati, std::span<const store::StoredNumber> values) override {
        TableRows& rows = tables_.back();
        const DateTime t = parseDati_(dati);
        if (t == 0.0) return true;  // not a real time: it has no place in the timeline
        rows.times.push_back(t);
        for (size_t k = 0; k < index_.size(); ++k)
            rows.values[k].push_back(Value(values[index_[k]], AbsentValue(rows.fields[k])));
        return true;
    }
    std::vector<TableRows>& tables() { return tables_; }

  private:
    std::vector<TableRows> tables_;
    std::vector<size_t> index_;  // result column of each field
    core::DatiParser parseDati_;
};

// The merged timeline: per field the values of every sample, absent markers where the sample's
// table had no such column.
struct Merged {
    std::vector<DateTime> times;
    std::array<std::vector<Stored>, kFieldCount> values;
    std::array<bool, kFieldCount> present{};
};

Merged MergeTables(std::vector<TableRows>& tables) {
    Merged m;
    for (TableRows& t : tables)
        for (Field f : t.fields) m.present[static_cast<size_t>(f)] = true;
    if (tables.size() == 1) {
        // One table: nothing to merge, the rows are the timeline.
        m.times = std::move(tables[0].times);
        for (size_t k = 0; k < tables[0].fields.size(); ++k)
            m.values[static_cast<size_t>(tables[0].fields[k])] = std::move(tables[0].values[k]);
        return m;
    }
    // Every time list ends with the end mark, so the walk needs no test for a list's end.
    size_t total = 0;
    for (TableRows& t : tables) {
        total += t.times.size();
        t.times.push_back(core::kEndMark);
    }
    m.times.reserve(total);
    for (size_t f = 0; f < kFieldCount; ++f)
        if (m.present[f]) m.values[f].reserve(total);
    std::vector<size_t> at(tables.size(), 0);
    for (;;) {
        DateTime t = core::kEndMark;
        for (size_t i = 0; i < tables.size(); ++i) t = std::min(t, tables[i].times[at[i]]);
        if (t >= core::kEndMark) break;
        m.times.push_back(t);
        for (size_t i = 0; i < tables.size(); ++i) {
            const TableRows& rows = tables[i];
            const bool here = rows.times[at[i]] == t;
            for (size_t k = 0; k < rows.fields.size(); ++k)
                m.values[static_cast<size_t>(rows.fields[k])].push_back(
                    here ? rows.values[k][at[i]] : AbsentValue(rows.fields[k]));
            if (here) ++at[i];
        }
    }
    return m;
}

template <class T>
std::vector<T> Convert(const std::vector<Stored>& values) {
    std::vector<T> out;
    out.reserve(values.size());
    for (Stored v : values) out.push_back(static_cast<T>(static_cast<int64_t>(v)));
    return out;
}

// An absent value counts as 0, which never raises the largest: the loop has no branch.
template <class T>
int LargestPresent(const std::vector<T>& values, T absent) {
    int largest = 0;
    for (T v : values) largest = std::max(largest, v != absent ? static_cast<int>(v) : 0);
    return largest;
}

void KeepMaxima(SensorSeries& s) {
    SensorMaxima& m = s.maxima;
    for (float level : s.levels)
        if (HasLevel(level)) m.level = std::max(m.level, static_cast<int>(level));
    m.pitch = LargestPresent(s.pitch, kNoAngle);
    m.roll = LargestPresent(s.roll, kNoAngle);
    for (size_t c = 0; c < kCounterCount; ++c)
        m.counters[c] = LargestPresent(s.counters[c], kNoCounter);
    for (int16_t a : s.angles) m.angle = std::max(m.angle, static_cast<int>(a));
    if (core::KindOf(s.code) != SensorKind::kFuelLevel) {
        for (int8_t t : s.temperatures) {
            m.temperatureMax = std::max(m.temperatureMax, static_cast<int>(t));
            m.temperatureMin = std::min(m.temperatureMin, static_cast<int>(t));
        }
    }
    if (!s.rotations.empty()) {
        const auto [lo, hi] = std::minmax_element(s.rotations.begin(), s.rotations.end());
        m.rotationMin = *lo;
        m.rotationMax = *hi;
    }
    if (!s.boardings.empty()) m.boardings = static_cast<int>(s.boardings.back());
}

void Distribute(Merged& m, SensorSeries& s, const ColumnNeeds& needs, int psgIntMinutes) {
    const auto has = [&m](Field f) { return m.present[static_cast<size_t>(f)]; };
    const auto values = [&m](Field f) -> std::vector<Stored>& {
        return m.values[static_cast<size_t>(f)];
    };
    s.times = std::move(m.times);
    if (has(Field::kLevel)) s.levels = std::move(values(Field::kLevel));
    if (has(Field::kTemperature)) s.temperatures = Convert<int8_t>(values(Field::kTemperature));
    if (has(Field::kPitch)) s.pitch = Convert<uint8_t>(values(Field::kPitch));
    if (has(Field::kRoll)) s.roll = Convert<uint8_t>(values(Field::kRoll));
    if (has(Field::kMovement)) s.movement = Convert<uint8_t>(values(Field::kMovement));
    const Field counters[kCounterCount] = {Field::kPotholes, Field::kAccelerations,
                                           Field::kBrakings, Field::kTurns};
    for (size_t c = 0; c < kCounterCount; ++c)
        if (has(counters[c])) s.counters[c] = Convert<uint16_t>(values(counters[c]));
    if (has(Field::kEmergency)) s.emergencies = Convert<uint8_t>(values(Field::kEmergency));
    if (has(Field::kAngle)) s.angles = Convert<int16_t>(values(Field::kAngle));
    if (has(Field::kRotation)) s.rotations = Convert<int16_t>(values(Field::kRotation));
    if (has(Field::kState)) {
        if (core::KindOf(s.code) == SensorKind::kPassenger) {
            const std::vector<Stored>& raw = values(Field::kState);
            s.presence = DebouncePassengers(std::vector<double>(raw.begin(), raw.end()), s.times,
                                            psgIntMinutes);
            if (needs.boardings) s.boardings = CountBoardings(s.presence);
        } else {
            s.states = Convert<uint8_t>(values(Field::kState));
        }
    }
}

// The array of the series a field's values go to; the passenger states are kept raw until they are
// debounced.
template <class Fn>
void WithArray(SensorSeries& s, std::vector<Stored>& rawStates, Field f, Fn&& fn) {
    switch (f) {
        case Field::kLevel:
            return fn(s.levels);
        case Field::kTemperature:
            return fn(s.temperatures);
        case Field::kPitch:
            return fn(s.pitch);
        case Field::kRoll:
            return fn(s.roll);
        case Field::kMovement:
            return fn(s.movement);
        case Field::kPotholes:
            return fn(s.counters[0]);
        case Field::kAccelerations:
            return fn(s.counters[1]);
        case Field::kBrakings:
            return fn(s.counters[2]);
        case Field::kTurns:
            return fn(s.counters[3]);
        case Field::kEmergency:
            return fn(s.emergencies);
        case Field::kState:
            if (core::KindOf(s.code) == SensorKind::kPassenger) return fn(rawStates);
            return fn(s.states);
        case Field::kAngle:
            return fn(s.angles);
        case Field::kRotation:
            return fn(s.rotations);
    }
}

// A read value in the type of its array, narrowed as the values always were.
template <class T>
T Narrow(Stored v) {
    if constexpr (std::is_same_v<T, Stored>)
        return v;
    else
        return static_cast<T>(static_cast<int64_t>(v));
}

// Where the values of one result column go: the array of its field.
template <class T>
struct Sink {
    size_t slot;  // the column's place among the values fetched of a row
    Stored absent;
    std::vector<T>* array;
};

template <class S>
using ValueType = typename std::decay_t<decltype(*std::declval<S>().array)>::value_type;

// The sinks of a statement grouped by the type of their arrays, decided once per statement, so
// that a row costs no decision per value.
class Sinks {
  public:
    template <class T>
    void add(size_t slot, Stored absent, std::vector<T>& array) {
        std::get<std::vector<Sink<T>>>(groups_).push_back({slot, absent, &array});
    }

    template <class Fn>
    void forEachGroup(Fn&& fn) {
        std::apply([&fn](auto&... group) { (fn(group), ...); }, groups_);
    }

  private:
    std::tuple<std::vector<Sink<float>>, std::vector<Sink<int8_t>>, std::vector<Sink<uint8_t>>,
               std::vector<Sink<uint16_t>>, std::vector<Sink<int16_t>>>
        groups_;
};

// The arrays may have been reserved from an estimate far above the rows there were (a file whose
// rows are not stored in time order): what is left over is given back.
template <class T>
void GiveBackSpare(std::vector<T>& a) {
    constexpr size_t kSlack = 4096;
    if (a.capacity() > 2 * a.size() + kSlack) a.shrink_to_fit();
}

// Reads the tables straight into the arrays of the series. The first table makes the timeline;
// a later table's rows land on the samples of their times, and its times after the last sample
// are appended. Tables of one sensor share their times (the sensor writes its archives minute by
// minute together), so neither a merged copy nor a second pass is needed. A time that falls
// between two samples of the timeline would need the full merge: the reader then stops and says
// so (merge()).
class DirectReader : public store::PeriodRowSink {
  public:
    DirectReader(SensorSeries& s, size_t tableCount, const ReportPeriod& period)
        : s_(s), tableCount_(tableCount), period_(period) {}

    bool merge() const { return merge_; }

    // The number of rows of the first table, to reserve the timeline once: the span of rowids the
    // period's rows take, exact where they were stored in time order as the reading stores them,
    // and no more than one row a second. The arrays grow past it or give back what it had too
    // much. A file without the index on Dati (written before it had one, and not read into since)
    // counts its rows.
    void rowSpan(std::optional<int64_t> counted) override {
        expectedRows_ = 0;
        if (!counted) return;
        const int64_t span = *counted;
        const double seconds = (period_.to - period_.from) * 86400.0 + 1.0;
        if (span <= 0 || !(seconds > 0)) return;
        expectedRows_ = static_cast<size_t>(std::min(static_cast<double>(span), seconds));
    }

    void table(std::span<const std::string> names) override {
        before_ = s_.times.size();
        std::array<bool, kFieldCount> mine{};
        // The values of a row are fetched first, column by column, then stored by type.
        columns_.clear();
        absents_.clear();
        sinks_ = Sinks();
        for (size_t c = 0; c < names.size(); ++c) {
            if (const auto f = FieldOfColumn(names[c])) {
                mine[static_cast<size_t>(*f)] = true;
                const Stored absent = AbsentValue(*f);
                WithArray(s_, rawStates_, *f, [&](auto& a) {
                    using T = typename std::decay_t<decltype(a)>::value_type;
                    a.reserve(std::max(before_, expectedRows_));
                    a.assign(before_, Narrow<T>(absent));
                    sinks_.add(columns_.size(), absent, a);
                });
                columns_.push_back(c);
                absents_.push_back(absent);
            }
        }
        // The fields of the tables before: a sample appended by this table is absent in them.
        others_ = Sinks();
        for (size_t f = 0; f < kFieldCount; ++f) {
            if (!present_[f] || mine[f]) continue;
            const auto field = static_cast<Field>(f);
            WithArray(s_, rawStates_, field,
                      [&](auto& a) { others_.add(0, AbsentValue(field), a); });
        }
        for (size_t f = 0; f < kFieldCount; ++f) present_[f] = present_[f] || mine[f];
        if (before_ == 0) s_.times.reserve(expectedRows_);
        k_ = 0;
    }

    bool row(std::string_view dati, std::span<const store::StoredNumber> values) override {
        const DateTime t = parseDati_(dati);
        if (t == 0.0) return true;  // not a real time: it has no place in the timeline
        std::vector<DateTime>& times = s_.times;
        while (k_ < times.size() && times[k_] < t) ++k_;
        if (k_ == times.size()) {
            // The merge ends at the end mark; so does the timeline of several tables.
            if (tableCount_ > 1 && t >= core::kEndMark) return merge_ = true, false;
            times.push_back(t);
            others_.forEachGroup([](auto& group) {
                for (const auto& o : group)
                    o.array->push_back(Narrow<ValueType<decltype(o)>>(o.absent));
            });
        } else if (times[k_] != t) {
            return merge_ = true, false;
        }
        for (size_t c = 0; c < columns_.size(); ++c)
            row_[c] = Value(values[columns_[c]], absents_[c]);
        const size_t k = k_;
        sinks_.forEachGroup([this, k](auto& group) {
            for (const auto& c : group) {
                auto& a = *c.array;
                const auto v = Narrow<ValueType<decltype(c)>>(row_[c.slot]);
                if (k < a.size())
                    a[k] = v;
                else
                    a.push_back(v);
            }
        });
        ++k_;
        return true;
    }

    // The passenger presence (and its running count when asked for) from the raw states; the
    // arrays' spare room given back.
    void finish(const ColumnNeeds& needs, int psgIntMinutes) {
        GiveBackSpare(s_.times);
        for (size_t f = 0; f < kFieldCount; ++f)
            if (present_[f])
                WithArray(s_, rawStates_, static_cast<Field>(f), [](auto& a) { GiveBackSpare(a); });
        if (!present_[static_cast<size_t>(Field::kState)] ||
            core::KindOf(s_.code) != SensorKind::kPassenger)
            return;
        s_.presence = DebouncePassengers(std::vector<double>(rawStates_.begin(), rawStates_.end()),
                                         s_.times, psgIntMinutes);
        if (needs.boardings) s_.boardings = CountBoardings(s_.presence);
    }

  private:
    SensorSeries& s_;
    size_t tableCount_;
    ReportPeriod period_;
    size_t expectedRows_ = 0;
    std::vector<Stored> rawStates_;
    std::array<bool, kFieldCount> present_{};
    bool merge_ = false;
    core::DatiParser parseDati_;
    // The table being read.
    size_t before_ = 0;  // the samples before it
    size_t k_ = 0;       // the sample its next row lands on or after
    std::vector<size_t> columns_;
    std::vector<Stored> absents_;
    Sinks sinks_, others_;
    std::array<Stored, kFieldCount> row_{};
};

// The rows of the tables through the full merge: each table read on its own, merged into one
// timeline, then distributed into the arrays.
store::PeriodReadResult LoadMerged(const std::filesystem::path& file,
                                   const store::PeriodTables& tables, const ColumnNeeds& needs,
                                   int psgIntMinutes, SensorSeries& out) {
    TableCollector collector;
    if (const store::PeriodReadResult rc = store::ReadPeriodRows(file, tables, collector);
        rc != store::PeriodReadResult::kOk)
        return rc;
    Merged merged = MergeTables(collector.tables());
    Distribute(merged, out, needs, psgIntMinutes);
    return store::PeriodReadResult::kOk;
}

bool Contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

ColumnNeeds NeededColumns(int code, const SensorCodes& codes) {
    std::vector<int> chart = codes.chart;
    chart.insert(chart.end(), codes.virtualChart.begin(), codes.virtualChart.end());
    std::vector<int> reports = codes.reports;
    reports.insert(reports.end(), codes.virtualReports.begin(), codes.virtualReports.end());
    ColumnNeeds needs;
    needs.mask = store::ColumnMask(code, chart, false) | store::ColumnMask(code, reports, true);
    if (core::KindOf(code) == SensorKind::kPassenger) {
        // Presence and count both come from State; only the count needs the running boardings,
        // on the chart or for the report of a virtual count.
        needs.boardings = Contains(chart, kBoardingsParameter) ||
                          Contains(codes.virtualReported, kBoardingsParameter);
        needs.mask = needs.mask != 0 ? kPassengerState : 0;
    }
    return needs;
}

store::PeriodReadResult LoadSensorSeries(const std::filesystem::path& sensorFile, int code,
                                         const ColumnNeeds& needs, const ReportPeriod& period,
                                         int psgIntMinutes, SensorSeries& out) {
    using store::PeriodReadResult;
    out = SensorSeries{};
    out.code = code;
    store::PeriodTables tables{
        code, {}, needs.mask, core::DatiText(period.from), core::DatiText(period.to), true};
    // Archive numbers 1 Fuel, 2 Ride, 3 Emer of the kinds with several tables; the kinds with one
    // table answer to any number, so they are asked once.
    const int archives = core::TableCount(code) > 1 ? 3 : 1;
    for (int archive = 1; archive <= archives; ++archive)
        if (!store::PeriodQuery(code, archive, needs.mask, tables.fromDati, tables.toDati).empty())
            tables.archives.push_back(archive);
    if (tables.archives.empty()) return PeriodReadResult::kOk;
    DirectReader reader(out, tables.archives.size(), period);
    const PeriodReadResult rc = store::ReadPeriodRows(sensorFile, tables, reader);
    if (rc == PeriodReadResult::kStopped && reader.merge()) {
        out = SensorSeries{};
        out.code = code;
        tables.withRowSpan = false;
        if (const PeriodReadResult merged =
                LoadMerged(sensorFile, tables, needs, psgIntMinutes, out);
            merged != PeriodReadResult::kOk)
            return merged;
    } else if (rc != PeriodReadResult::kOk) {
        return rc;
    } else {
        reader.finish(needs, psgIntMinutes);
    }
    KeepMaxima(out);
    return PeriodReadResult::kOk;
}

}  // namespace tv::report
