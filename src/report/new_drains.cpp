/*
 * Finds the drains that a reading's records bring in and keeps two small files in the data folder:
 * the record of drains already told, with their dismissed flag, and the note of record spans still
 * to look at. AnnounceNewDrains joins them. It merges the stored span with any noted one and
 * builds the object's report over it plus the context hours. It keeps the drains ending inside the
 * span, adds the unknown ones to the record, journals them and clears the note. Each
 * read-modify-write of either file holds one process-wide mutex, and the unnamed-namespace load
 * and save helpers expect their caller to hold it.
 */
#include "report/new_drains.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>

#include "core/journal.h"
#include "core/result_code.h"
#include "core/translation.h"
#include "report/record_lines.h"
#include "report/report_rows.h"
#include "store/objects.h"

namespace tv::report {
namespace {

// The reading thread writes the record while the window may dismiss its drains.
std::mutex& RecordLock() {
    // A function-local static, so there is one non-recursive mutex for every DataPaths; a function
    // that holds it must call only the unlocked helpers, never a locking one.
    static std::mutex lock;
    return lock;
}

// Loads the whole object list on each call; if the list cannot be read or lacks the object, the
// drains are named by the object's id as text.
std::string ObjectName(const store::DataPaths& paths, int64_t objectId) {
    store::ObjectList objects;
    if (store::LoadObjects(paths, objects) == store::ObjectsResult::kOk)
        for (const store::ObjectEntry& o : objects)
            if (o.ID == objectId) return o.Name;
    return std::to_string(objectId);
}

}  // namespace

// DateTime is counted in days here, so the 12 context hours are subtracted as 0.5: records stored
// from day 100.0 give a period starting at 99.5.
analysis::ReportPeriod DrainSearchPeriod(core::DateTime first, core::DateTime last) {
    return {first - kDrainContextHours / 24.0, last};
}

// Goes through CountedDrainsOf, so these are the drains the report and the fleet overview count.
// Both bounds are inclusive and only the end is tested: for a span 10:00–11:00, a drain
// 09:50–10:05 is kept, while one 08:00–09:00 found in the context hours is not.
std::vector<NewDrain> DrainsEndingIn(const ObjectReport& report, core::DateTime first,
                                     core::DateTime last) {
    std::vector<NewDrain> drains;
    for (const CountedEvent& counted : CountedDrainsOf(report)) {
        const analysis::FuelEvent& e = counted.event;
        if (e.end < first || e.end > last) continue;
        NewDrain d;
        d.sensor = counted.sensor;
        d.serialText = counted.serialText;
        d.start = e.start;
        d.end = e.end;
        d.litres = e.volume;
        d.holeStart = e.holeStart;
        d.holeEnd = e.holeEnd;
        drains.push_back(std::move(d));
    }
    return drains;
}

// Times overlap inclusively, so a drain announced as 02:00–02:05 and found again as 02:00–02:10 is
// the same one. objectId is compared too, so callers must set it on found drains first.
bool SameDrain(const NewDrain& a, const NewDrain& b) {
    return a.objectId == b.objectId && a.serialText == b.serialText && a.sensor == b.sensor &&
           a.start <= b.end && b.start <= a.end;
}

// Each fresh drain is appended to `announced` at once, so a second overlapping drain in the same
// `found` list is taken as known. An existing entry is never widened by a longer match.
std::vector<NewDrain> TakeNewDrains(const std::vector<NewDrain>& found,
                                    std::vector<NewDrain>& announced) {
    std::vector<NewDrain> fresh;
    for (const NewDrain& d : found) {
        const bool known = std::any_of(announced.begin(), announced.end(),
                                       [&](const NewDrain& a) { return SameDrain(a, d); });
        if (known) continue;
        fresh.push_back(d);
        announced.push_back(d);
    }
    return fresh;
}

// With an empty record, newest stays 0 and nothing is erased. Only dismissed drains can go.
// Example: now is 900 and the newest end is 800, so the bound is 300 and a dismissed drain ending
// at 299 is dropped.
void BoundAnnouncedDrains(std::vector<NewDrain>& announced, core::DateTime now) {
    // Ages are counted to the newest drain when that is older than now: the records' own clock,
    // so that a folder read back from the past keeps what it told.
    core::DateTime newest = 0;
    for (const NewDrain& d : announced) newest = std::max(newest, d.end);
    const core::DateTime oldest = std::min(now, newest) - kAnnouncedDrainsKeptDays;
    std::erase_if(announced, [&](const NewDrain& d) { return d.dismissed && d.end < oldest; });
}

// Eight tab-separated fields, litres to three decimals, then two more only for a drain across a
// hole; ParseAnnouncedDrains reads back exactly these counts.
std::string AnnouncedDrainsText(const std::vector<NewDrain>& announced) {
    std::string text;
    for (const NewDrain& d : announced) {
        text +=
            fmt::format("{}\t{}\t{}\t{:.3f}\t{}\t{}\t{}\t{}", d.objectId, core::DatiText(d.start),
                        core::DatiText(d.end), d.litres, d.dismissed ? 1 : 0,
                        FieldText(d.serialText), FieldText(d.sensor), FieldText(d.objectName));
        if (d.acrossHole())
            text += fmt::format("\t{}\t{}", core::DatiText(d.holeStart), core::DatiText(d.holeEnd));
        text += '\n';
    }
    return text;
}

std::vector<NewDrain> ParseAnnouncedDrains(std::string_view text) {
    std::vector<NewDrain> announced;
    // An empty line splits into one field and so falls to the field-count check.
    for (std::string_view line : Split(text, '\n')) {
        // Strips a trailing carriage return so a file saved with CRLF line ends still parses.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::vector<std::string_view> f = Split(line, '\t');
        if (f.size() != 8 && f.size() != 10) continue;
        NewDrain d;
        int dismissed = 0;
        if (!NumberOf(f[0], d.objectId) || !NumberOf(f[3], d.litres) || !NumberOf(f[4], dismissed))
            continue;
        d.start = core::ParseDati(f[1]);
        d.end = core::ParseDati(f[2]);
        // Drops lines with no start date or an end before the start; a 10-field line must also
        // name a hole with a positive start and an end after it.
        if (d.start <= 0 || d.end < d.start) continue;
        d.dismissed = dismissed != 0;
        d.serialText = f[5];
        d.sensor = f[6];
        d.objectName = f[7];
        if (f.size() == 10) {
            d.holeStart = core::ParseDati(f[8]);
            d.holeEnd = core::ParseDati(f[9]);
            if (d.holeStart <= 0 || !d.acrossHole()) continue;
        }
        announced.push_back(std::move(d));
    }
    return announced;
}

std::filesystem::path AnnouncedDrainsPath(const store::DataPaths& paths) {
    return paths.data() / "AnnouncedDrains.txt";
}

namespace {

// Caller holds RecordLock. Every read failure yields an empty list; only a missing file is kept
// out of `error`, so callers can tell "nothing told yet" from "could not read".
std::vector<NewDrain> LoadRecord(const store::DataPaths& paths, core::FileError* error) {
    std::string bytes;
    if (const core::FileError e =
            core::ReadWholeFile(AnnouncedDrainsPath(paths), kMaxRecordBytes, bytes)) {
        // No record yet is an empty one; anything else is said.
        if (error && e.error != ENOENT) *error = e;
        return {};
    }
    return ParseAnnouncedDrains(bytes);
}

// Takes the vector by value so bounding by the wall clock does not touch the caller's copy.
core::FileError SaveRecord(const store::DataPaths& paths, std::vector<NewDrain> announced) {
    BoundAnnouncedDrains(announced, core::Now());
    const std::filesystem::path file = AnnouncedDrainsPath(paths);
    // A file that is already missing does not set `ec`, so an empty record with no file succeeds.
    if (announced.empty()) {
        // Nothing to keep: no file is the empty record.
        std::error_code ec;
        std::filesystem::remove(file, ec);
        return ec ? core::FileError{file, ec.value()} : core::FileError{};
    }
    core::FileReplacement replacement(file, core::LinkAtTarget::kReplaced,
                                      core::TargetOwner::kProgram);
    replacement.write(AnnouncedDrainsText(announced));
    return replacement.error();
}

}  // namespace

std::vector<NewDrain> LoadAnnouncedDrains(const store::DataPaths& paths, core::FileError* error) {
    const std::lock_guard lock(RecordLock());
    return LoadRecord(paths, error);
}

core::FileError SaveAnnouncedDrains(const store::DataPaths& paths,
                                    const std::vector<NewDrain>& announced) {
    const std::lock_guard lock(RecordLock());
    return SaveRecord(paths, announced);
}

// Errors are dropped: an unreadable record gives an empty pending list. The order is the record's
// line order.
std::vector<NewDrain> PendingDrains(const store::DataPaths& paths) {
    std::vector<NewDrain> pending = LoadAnnouncedDrains(paths);
    std::erase_if(pending, [](const NewDrain& d) { return d.dismissed; });
    return pending;
}

// The load and the save share one lock hold, so a reading cannot add a drain in between that this
// save would drop.
core::FileError DismissDrains(const store::DataPaths& paths) {
    const std::lock_guard lock(RecordLock());
    core::FileError error;
    std::vector<NewDrain> announced = LoadRecord(paths, &error);
    // A record that cannot be read is not replaced by an empty one.
    if (error) return error;
    // When every drain is already dismissed, or the record is empty, the file is not rewritten.
    if (std::none_of(announced.begin(), announced.end(),
                     [](const NewDrain& d) { return !d.dismissed; }))
        return {};
    for (NewDrain& d : announced) d.dismissed = true;
    return SaveRecord(paths, std::move(announced));
}

std::filesystem::path DrainsToCheckPath(const store::DataPaths& paths) {
    return paths.data() / "DrainsToCheck.txt";
}

namespace {

// The note: a line per object, "object<TAB>first<TAB>last".
std::map<int64_t, StoredSpan> LoadNotes(const store::DataPaths& paths) {
    std::map<int64_t, StoredSpan> notes;
    std::string bytes;
    // Any read failure, a missing file included, gives no notes. A later line for the same object
    // overwrites an earlier one.
    if (core::ReadWholeFile(DrainsToCheckPath(paths), kMaxRecordBytes, bytes)) return notes;
    for (std::string_view line : Split(bytes, '\n')) {
        const std::vector<std::string_view> f = Split(line, '\t');
        int64_t object = 0;
        if (f.size() != 3 || !NumberOf(f[0], object)) continue;
        const StoredSpan span{core::ParseDati(f[1]), core::ParseDati(f[2])};
        if (span.first <= 0 || span.last < span.first) continue;
        notes[object] = span;
    }
    return notes;
}

// Lines come out in ascending object id order, as the map holds them.
core::FileError SaveNotes(const store::DataPaths& paths,
                          const std::map<int64_t, StoredSpan>& notes) {
    const std::filesystem::path file = DrainsToCheckPath(paths);
    if (notes.empty()) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
        return ec ? core::FileError{file, ec.value()} : core::FileError{};
    }
    std::string text;
    for (const auto& [object, span] : notes)
        text += fmt::format("{}\t{}\t{}\n", object, core::DatiText(span.first),
                            core::DatiText(span.last));
    core::FileReplacement replacement(file, core::LinkAtTarget::kReplaced,
                                      core::TargetOwner::kProgram);
    replacement.write(text);
    return replacement.error();
}

// The hull of both spans, gaps included: {1,2} and {5,6} give {1,6}.
StoredSpan Merged(StoredSpan a, StoredSpan b) {
    return {std::min(a.first, b.first), std::max(a.last, b.last)};
}

void ClearNote(const store::DataPaths& paths, int64_t objectId) {
    const std::lock_guard lock(RecordLock());
    std::map<int64_t, StoredSpan> notes = LoadNotes(paths);
    // No write when the object had no note; a failed save is only journaled.
    if (notes.erase(objectId) == 0) return;
    if (const core::FileError error = SaveNotes(paths, notes))
        core::AddJournalEntry(core::kJournalError, core::FileErrorText(error),
                              std::to_string(objectId));
}

}  // namespace

core::FileError NoteRecordsToCheck(const store::DataPaths& paths, int64_t objectId,
                                   StoredSpan span) {
    const std::lock_guard lock(RecordLock());
    std::map<int64_t, StoredSpan> notes = LoadNotes(paths);
    const auto it = notes.find(objectId);
    const StoredSpan merged = it == notes.end() ? span : Merged(it->second, span);
    // Skips the write when the noted span already covers the new one.
    if (it != notes.end() && it->second == merged) return {};
    notes[objectId] = merged;
    return SaveNotes(paths, notes);
}

std::optional<StoredSpan> RecordsToCheck(const store::DataPaths& paths, int64_t objectId) {
    const std::lock_guard lock(RecordLock());
    const std::map<int64_t, StoredSpan> notes = LoadNotes(paths);
    const auto it = notes.find(objectId);
    if (it == notes.end()) return std::nullopt;
    return it->second;
}

NewDrainsOutcome AnnounceNewDrains(const store::DataPaths& paths, int64_t objectId,
                                   std::optional<StoredSpan> stored) {
    NewDrainsOutcome outcome;
    // What a reading killed before it looked left noted is looked at with this reading's records.
    std::optional<StoredSpan> span = stored;
    // Adds what a killed reading noted; RecordsToCheck takes and releases the lock on its own.
    if (const std::optional<StoredSpan> noted = RecordsToCheck(paths, objectId))
        span = span ? Merged(*span, *noted) : *noted;
    // Nothing stored and nothing noted: nothing to look at, and no note to clear.
    if (!span) return outcome;
    const auto [first, last] = *span;
    const std::string object = std::to_string(objectId);
    ObjectReport report;
    ReportRequest request;
    request.objectId = objectId;
    request.period = DrainSearchPeriod(first, last);
    if (const ReportResult rc = AssembleObjectReport(paths, request, report);
        rc != ReportResult::kOk) {
        // The note stays: the next reading of the object looks at these records again.
        outcome.result = NewDrainsResult::kReportFailed;
        core::AddJournalEntry(
            core::kJournalError,
            core::TranslateFormat("Сливы не проверены: отчёт не построен (код {})",
                                  core::ResultCode(rc)),
            object);
        return outcome;
    }
    // DrainsEndingIn leaves the object fields empty; they are filled below before TakeNewDrains
    // compares them.
    std::vector<NewDrain> found = DrainsEndingIn(report, first, last);
    // No drains in the span: the records are looked at, so the note goes.
    if (found.empty()) {
        ClearNote(paths, objectId);
        return outcome;
    }
    const std::string name = ObjectName(paths, objectId);
    for (NewDrain& d : found) {
        d.objectId = objectId;
        d.objectName = name;
    }
    core::FileError readError, writeError;
    {
        // Only the record's load, compare and save are under the lock; journaling is done after it
        // is released.
        const std::lock_guard lock(RecordLock());
        std::vector<NewDrain> announced = LoadRecord(paths, &readError);
        // When the read failed, `announced` is empty, so every found drain is taken as new and is
        // told again.
        outcome.drains = TakeNewDrains(found, announced);
        // A record that cannot be read is kept as it is: written over, what it held would go.
        if (!readError && !outcome.drains.empty())
            writeError = SaveRecord(paths, std::move(announced));
    }
    // A combined sensor has no serial and is journaled under "0".
    for (const NewDrain& d : outcome.drains)
        core::AddJournalEntry(core::kJournalWarning, DrainText(d), object,
                              d.serialText.empty() ? "0" : d.serialText);
    if (readError || writeError) {
        outcome.result = NewDrainsResult::kRecordFailed;
        outcome.problem =
            readError ? core::WithFileError(core::Translate(kDrainsRecordUnreadableText), readError)
                      : core::WithFileError(core::Translate(kDrainsRecordFailedText), writeError);
        const std::string line = readError ? core::Translate(kDrainsRecordUnreadableText) + " " +
                                                 core::FileErrorText(readError)
                                           : RecordFailedLine(writeError);
        core::AddJournalEntry(core::kJournalError, line, object);
    }
    // The drains were told (in the journal, the reading's output and the window): the records
    // are looked at.
    ClearNote(paths, objectId);
    return outcome;
}

std::string RecordFailedLine(const core::FileError& error) {
    const std::string line =
        core::Translate(kDrainsRecordFailedText) + " " + core::FileErrorText(error);
    return line;
}

// A combined sensor, with an empty serial, is named without "(№…)"; a drain across a hole gets
// HoleText in brackets after the times.
std::string DrainText(const NewDrain& d) {
    const std::string sensor =
        d.serialText.empty() ? d.sensor : core::TranslateFormat("{} (№{})", d.sensor, d.serialText);
    std::string text =
        core::TranslateFormat("«{}», {}: слив {}, {} – {}", d.objectName, sensor,
                              core::FormatQuantity(d.litres, core::Translate(kLitres.volume)),
                              core::FormatDateTime(d.start), core::FormatDateTime(d.end));
    if (d.acrossHole()) text += " (" + HoleText(d.holeStart, d.holeEnd) + ")";
    return text;
}

}  // namespace tv::report
