#pragma once
// The records of a sensor file for a period, handed row by row to whoever turns them into a
// series: the store opens the file, runs the period queries and reads every value as it is
// stored; the reader of the rows never sees a statement.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tv::store {

// One value of a record as stored: a whole number, a real number (a text is read as
// Statement::columnDouble reads it, a decimal comma included), or none.
struct StoredNumber {
    enum class Kind : uint8_t { kInteger, kReal, kNull };
    Kind kind = Kind::kNull;
    int64_t integer = 0;  // with kInteger
    double real = 0.0;    // with kReal
};

// What the rows of a period read go to.
class PeriodRowSink {
  public:
    virtual ~PeriodRowSink() = default;
    // Before any table, when asked for (PeriodTables::withRowSpan): the first archive's rows in
    // the period as counted without reading them (PeriodRowSpan); nullopt when neither the span
    // nor the count could be read.
    virtual void rowSpan(std::optional<int64_t> /*rows*/) {}
    // A table begins: the names of its result columns after Dati, as the period query gives them.
    virtual void table(std::span<const std::string> columns) = 0;
    // One row of the table, in Dati order: its Dati text as stored (valid during the call) and its
    // values, parallel to the table's columns. False stops the read (kStopped).
    virtual bool row(std::string_view dati, std::span<const StoredNumber> values) = 0;
};

// The period queries of one sensor file (PeriodQuery): the archives in the order they are read,
// each with the same mask and bounds.
struct PeriodTables {
    int code = 0;
    std::vector<int> archives;
    uint16_t mask = 0;
    std::string fromDati, toDati;
    bool withRowSpan = false;
};

// Results of ReadPeriodRows.
enum class PeriodReadResult : int {
    kOk = 0,
    kStopped = 1,     // the sink asked to stop
    kOpenFailed = 2,  // the sensor file could not be opened
    kReadFailed = 3,  // a query failed to prepare or to run to its end
};

// Opens the existing sensor file and hands the sink the rows of each archive of `tables` in turn.
// An archive with nothing to read (PeriodQuery empty) is passed over.
PeriodReadResult ReadPeriodRows(const std::filesystem::path& file, const PeriodTables& tables,
                                PeriodRowSink& sink);

}  // namespace tv::store
