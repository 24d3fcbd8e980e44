#pragma once
// The drains a reading brought in, each told once. After a reading of an object, its report is
// built over the span of the records the reading stored, with some hours before it for the fuel
// level the drains start from; the drains that end inside the span are the reading's. Those told
// before are remembered in Data/AnnouncedDrains.txt, one line per drain, so that a later reading
// (or the same records read again) does not tell them again; the record also keeps whether the
// user dismissed them, so the main window lists the drains not dismissed yet, also after a start.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/trips.h"
#include "core/datetime.h"
#include "core/file_replacement.h"
#include "core/translation.h"
#include "report/fleet_overview.h"
#include "store/paths.h"

namespace tv::report {

// Hours of records before the first new record that the report of a reading's drains takes in.
inline constexpr double kDrainContextHours = 12;
// The drains the record keeps at most: the dismissed ones go first, the oldest first.
inline constexpr size_t kMaxAnnouncedDrains = 500;

struct NewDrain {
    int64_t objectId = 0;
    std::string objectName;
    std::string sensor;  // the section of the drains tab: a sensor's or a combined sensor's name
    std::string serialText;  // the sensor's serial; empty for a combined sensor
    core::DateTime start = 0;
    core::DateTime end = 0;
    double litres = 0;
    bool dismissed = false;  // the user closed the main window's list with it
    // Found across missing records: the hole its row's note names (0 and 0 otherwise).
    core::DateTime holeStart = 0;
    core::DateTime holeEnd = 0;
    bool acrossHole() const { return holeEnd > holeStart; }
    friend bool operator==(const NewDrain&, const NewDrain&) = default;
};

// The report period of the drains of records stored from `first` to `last`.
analysis::ReportPeriod DrainSearchPeriod(core::DateTime first, core::DateTime last);

// The report's drains that end from `first` to `last`; the sensor's serial looked up by its name
// among the report's sensors.
std::vector<NewDrain> DrainsEndingIn(const ObjectReport& report, core::DateTime first,
                                     core::DateTime last);

// The same drain found again: the same object and sensor, and their times overlap (a drain the
// records ended before it did grows when the next reading brings its end).
bool SameDrain(const NewDrain& a, const NewDrain& b);

// Of the drains found, those not announced before, in their order; they are added to `announced`.
std::vector<NewDrain> TakeNewDrains(const std::vector<NewDrain>& found,
                                    std::vector<NewDrain>& announced);

// Keeps the record within kMaxAnnouncedDrains (or `limit`): the oldest dismissed drains go first.
void BoundAnnouncedDrains(std::vector<NewDrain>& announced, size_t limit = kMaxAnnouncedDrains);

// The record's text: a line per drain, its fields separated by tabs, a drain across a hole with
// the hole's start and end after the object's name; and back (the lines of a record without the
// holes read as drains without one). Lines that cannot be read are skipped.
std::string AnnouncedDrainsText(const std::vector<NewDrain>& announced);
std::vector<NewDrain> ParseAnnouncedDrains(std::string_view text);

std::filesystem::path AnnouncedDrainsPath(const store::DataPaths& paths);
// A missing or unreadable record is an empty one.
std::vector<NewDrain> LoadAnnouncedDrains(const store::DataPaths& paths);
// Written whole, replacing the record at once.
core::FileError SaveAnnouncedDrains(const store::DataPaths& paths,
                                    const std::vector<NewDrain>& announced);

// The drains announced and not dismissed, oldest first.
std::vector<NewDrain> PendingDrains(const store::DataPaths& paths);
// Marks every drain of the record as dismissed.
core::FileError DismissDrains(const store::DataPaths& paths);

enum class NewDrainsResult : int {
    kOk = 0,
    kReportFailed = 1,  // the object's report could not be built: nothing announced
    kRecordFailed = 2,  // the record could not be written: the drains are told, and may be again
};

struct NewDrainsOutcome {
    NewDrainsResult result = NewDrainsResult::kOk;
    std::vector<NewDrain> drains;  // the new ones
};

// After the reading of one object that stored records from `first` to `last`: its new drains,
// remembered in the record and each written to the journal. A failure goes to the journal too.
NewDrainsOutcome AnnounceNewDrains(const store::DataPaths& paths, int64_t objectId,
                                   core::DateTime first, core::DateTime last);

inline constexpr const char* kDrainsRecordFailedText =
    core::TranslateLater("Не удалось сохранить список найденных сливов");
// The message and the file's error on one line, for the journal.
std::string RecordFailedLine(const core::FileError& error);

// "«Бензовоз», Бак (№100001): слив 30.3 л, 03.03.2024 02:00:00 – 03.03.2024 02:10:00", and for a
// drain found across missing records the hole after it: "… (нет данных с … по …)".
std::string DrainText(const NewDrain& drain);

}  // namespace tv::report
