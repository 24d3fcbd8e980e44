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
inline Stored Value(const store::Statement& st, int column, Stored absent) {
    int64_t integer = 0;
    double real = 0;
    switch (st.columnNumber(column, integer, real)) {
        case SQLITE_INTEGER:
            return static_cast<Stored>(integer);
        case SQLITE_NULL:
            return absent;
        default:
            return static_cast<Stored>(real);
    }
}

// The rows of one archive of a period query.
struct PeriodRead {
    int code = 0;
    int archive = 0;
    uint16_t mask = 0;
    std::string from, to;  // Dati texts

    store::Statement select(store::Connection& db, int* rc) const {
        return store::SelectPeriod(db, code, archive, mask, from, to, store::PeriodSelect::kRows,
                                   rc);
    }
};

int ReadTable(store::Connection& db, const PeriodRead& query, TableRows& rows) {
    int rc = SQLITE_OK;
    store::Statement st = query.select(db, &rc);
    if (!st) return rc;
    const int columns = st.columnCount();
    std::vector<int> index;  // result column of each field
    for (int c = 1; c < columns; ++c) {
        if (const auto f = FieldOfColumn(st.columnName(c))) {
            rows.fields.push_back(*f);
            index.push_back(c);
        }
    }
    rows.values.resize(rows.fields.size());
    core::DatiParser parseDati;
    while ((rc = st.step()) == SQLITE_ROW) {
        const DateTime t = parseDati(st.columnAscii(0));
        if (t == 0.0) continue;  // not a real time: it has no place in the timeline
        rows.times.push_back(t);
        for (size_t k = 0; k < index.size(); ++k)
            rows.values[k].push_back(Value(st, index[k], AbsentValue(rows.fields[k])));
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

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
// between two samples of the timeline would need the full merge: the reader then gives up.
class DirectReader {
  public:
    DirectReader(SensorSeries& s, size_t tableCount) : s_(s), tableCount_(tableCount) {}

    // SQLITE_OK or the failed statement's code; `merge` is set when the rows need the full
    // merge after all. `expectedRows` reserves the arrays; the rows may be more or fewer.
    int table(store::Connection& db, const PeriodRead& query, size_t expectedRows, bool& merge) {
        int rc = SQLITE_OK;
        store::Statement st = query.select(db, &rc);
        if (!st) return rc;
        const size_t before = s_.times.size();
        std::array<bool, kFieldCount> mine{};
        // The values of a row are fetched first, column by column, then stored by type.
        std::vector<int> columns;
        std::vector<Stored> absents;
        Sinks sinks;
        for (int c = 1; c < st.columnCount(); ++c) {
            if (const auto f = FieldOfColumn(st.columnName(c))) {
                mine[static_cast<size_t>(*f)] = true;
                const Stored absent = AbsentValue(*f);
                WithArray(s_, rawStates_, *f, [&](auto& a) {
                    using T = typename std::decay_t<decltype(a)>::value_type;
                    a.reserve(std::max(before, expectedRows));
                    a.assign(before, Narrow<T>(absent));
                    sinks.add(columns.size(), absent, a);
                });
                columns.push_back(c);
                absents.push_back(absent);
            }
        }
        std::array<Stored, kFieldCount> row{};
        // The fields of the tables before: a sample appended by this table is absent in them.
        Sinks others;
        for (size_t f = 0; f < kFieldCount; ++f) {
            if (!present_[f] || mine[f]) continue;
            const auto field = static_cast<Field>(f);
            WithArray(s_, rawStates_, field,
                      [&](auto& a) { others.add(0, AbsentValue(field), a); });
        }
        for (size_t f = 0; f < kFieldCount; ++f) present_[f] = present_[f] || mine[f];
        if (before == 0) s_.times.reserve(expectedRows);
        std::vector<DateTime>& times = s_.times;
        core::DatiParser parseDati;
        size_t k = 0;
        while ((rc = st.step()) == SQLITE_ROW) {
            const DateTime t = parseDati(st.columnAscii(0));
            if (t == 0.0) continue;  // not a real time: it has no place in the timeline
            while (k < times.size() && times[k] < t) ++k;
            if (k == times.size()) {
                // The merge ends at the end mark; so does the timeline of several tables.
                if (tableCount_ > 1 && t >= core::kEndMark) return merge = true, SQLITE_OK;
                times.push_back(t);
                others.forEachGroup([](auto& group) {
                    for (const auto& o : group)
                        o.array->push_back(Narrow<ValueType<decltype(o)>>(o.absent));
                });
            } else if (times[k] != t) {
                return merge = true, SQLITE_OK;
            }
            for (size_t c = 0; c < columns.size(); ++c) row[c] = Value(st, columns[c], absents[c]);
            sinks.forEachGroup([&row, k](auto& group) {
                for (const auto& c : group) {
                    auto& a = *c.array;
                    const auto v = Narrow<ValueType<decltype(c)>>(row[c.slot]);
                    if (k < a.size())
                        a[k] = v;
                    else
                        a.push_back(v);
                }
            });
            ++k;
        }
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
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
    std::vector<Stored> rawStates_;
    std::array<bool, kFieldCount> present_{};
};

// The rows of the queries through the full merge: each table read on its own, merged into one
// timeline, then distributed into the arrays.
int LoadMerged(store::Connection& db, const std::vector<PeriodRead>& queries,
               const ColumnNeeds& needs, int psgIntMinutes, SensorSeries& out) {
    std::vector<TableRows> tables;
    for (const PeriodRead& query : queries) {
        TableRows rows;
        if (const int rc = ReadTable(db, query, rows); rc != SQLITE_OK) return rc;
        tables.push_back(std::move(rows));
    }
    Merged merged = MergeTables(tables);
    Distribute(merged, out, needs, psgIntMinutes);
    return SQLITE_OK;
}

// The number of rows of the first table, to reserve the timeline once: the span of rowids the
// period's rows take, exact where they were stored in time order as the reading stores them, and
// no more than one row a second. The arrays grow past it or give back what it had too much. A file
// without the index on Dati (written before it had one, and not read into since) counts its rows.
size_t EstimateRows(store::Connection& db, int code, int archive, const ColumnNeeds& needs,
                    const ReportPeriod& period, const std::string& from, const std::string& to) {
    const std::optional<int64_t> counted =
        store::PeriodRowSpan(db, code, archive, needs.mask, from, to);
    if (!counted) return 0;
    const int64_t span = *counted;
    const double seconds = (period.to - period.from) * 86400.0 + 1.0;
    if (span <= 0 || !(seconds > 0)) return 0;
    return static_cast<size_t>(std::min(static_cast<double>(span), seconds));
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

int LoadSensorSeries(store::Connection& db, int code, const ColumnNeeds& needs,
                     const ReportPeriod& period, int psgIntMinutes, SensorSeries& out) {
    out = SensorSeries{};
    out.code = code;
    const std::string from = core::DatiText(period.from);
    const std::string to = core::DatiText(period.to);
    std::vector<PeriodRead> queries;
    int firstArchive = 0;
    // Archive numbers 1 Fuel, 2 Ride, 3 Emer of the kinds with several tables; the kinds with one
    // table answer to any number, so they are asked once.
    const int archives = core::TableCount(code) > 1 ? 3 : 1;
    for (int archive = 1; archive <= archives; ++archive) {
        if (store::PeriodQuery(code, archive, needs.mask, from, to).empty()) continue;
        if (queries.empty()) firstArchive = archive;
        queries.push_back({code, archive, needs.mask, from, to});
    }
    if (queries.empty()) return SQLITE_OK;
    const size_t expected = EstimateRows(db, code, firstArchive, needs, period, from, to);
    DirectReader reader(out, queries.size());
    bool merge = false;
    for (const PeriodRead& query : queries) {
        if (const int rc = reader.table(db, query, expected, merge); rc != SQLITE_OK) return rc;
        if (merge) break;
    }
    if (merge) {
        out = SensorSeries{};
        out.code = code;
        if (const int rc = LoadMerged(db, queries, needs, psgIntMinutes, out); rc != SQLITE_OK)
            return rc;
    } else {
        reader.finish(needs, psgIntMinutes);
    }
    KeepMaxima(out);
    return SQLITE_OK;
}

}  // namespace tv::report
