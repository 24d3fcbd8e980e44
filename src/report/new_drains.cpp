#include "report/new_drains.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <mutex>

#include "core/journal.h"
#include "core/result_code.h"
#include "core/translation.h"
#include "report/report_rows.h"
#include "store/objects.h"

namespace tv::report {
namespace {

// A record larger than this is no record of ours.
constexpr size_t kMaxRecordBytes = 4 << 20;

// The reading thread writes the record while the window may dismiss its drains.
std::mutex& RecordLock() {
    static std::mutex lock;
    return lock;
}

// A name in one field of a line: no tabs, no line breaks.
std::string FieldText(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return text;
}

std::vector<std::string_view> Split(std::string_view line, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t at = line.find(separator);
        parts.push_back(line.substr(0, at));
        if (at == std::string_view::npos) return parts;
        line.remove_prefix(at + 1);
    }
}

template <typename T>
bool NumberOf(std::string_view text, T& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

std::string ObjectName(const store::DataPaths& paths, int64_t objectId) {
    store::ObjectList objects;
    if (store::LoadObjects(paths, objects) == store::ObjectsResult::kOk)
        for (const store::ObjectEntry& o : objects)
            if (o.ID == objectId) return o.Name;
    return std::to_string(objectId);
}

}  // namespace

analysis::ReportPeriod DrainSearchPeriod(core::DateTime first, core::DateTime last) {
    return {first - kDrainContextHours / 24.0, last};
}

std::vector<NewDrain> DrainsEndingIn(const ObjectReport& report, core::DateTime first,
                                     core::DateTime last) {
    std::vector<NewDrain> drains;
    for (const FuelEventRow& row : DrainRowsOf(report)) {
        if (row.end < first || row.end > last) continue;
        NewDrain d;
        d.sensor = row.section;
        const auto sensor =
            std::find_if(report.sensors.begin(), report.sensors.end(),
                         [&](const SensorListRow& s) { return s.name == row.section; });
        if (sensor != report.sensors.end()) d.serialText = sensor->serialText;
        d.start = row.start;
        d.end = row.end;
        d.litres = row.litres;
        drains.push_back(std::move(d));
    }
    return drains;
}

bool SameDrain(const NewDrain& a, const NewDrain& b) {
    return a.objectId == b.objectId && a.sensor == b.sensor && a.start <= b.end && b.start <= a.end;
}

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

void BoundAnnouncedDrains(std::vector<NewDrain>& announced, size_t limit) {
    if (announced.size() <= limit) return;
    size_t excess = announced.size() - limit;
    // The record is in the order the drains were announced: the front is the oldest.
    for (bool dismissedOnly : {true, false}) {
        const auto end = std::remove_if(announced.begin(), announced.end(), [&](const NewDrain& d) {
            if (excess == 0 || (dismissedOnly && !d.dismissed)) return false;
            --excess;
            return true;
        });
        announced.erase(end, announced.end());
    }
}

std::string AnnouncedDrainsText(const std::vector<NewDrain>& announced) {
    std::string text;
    for (const NewDrain& d : announced)
        text +=
            fmt::format("{}\t{}\t{}\t{:.3f}\t{}\t{}\t{}\t{}\n", d.objectId, core::DatiText(d.start),
                        core::DatiText(d.end), d.litres, d.dismissed ? 1 : 0,
                        FieldText(d.serialText), FieldText(d.sensor), FieldText(d.objectName));
    return text;
}

std::vector<NewDrain> ParseAnnouncedDrains(std::string_view text) {
    std::vector<NewDrain> announced;
    for (std::string_view line : Split(text, '\n')) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::vector<std::string_view> f = Split(line, '\t');
        if (f.size() != 8) continue;
        NewDrain d;
        int dismissed = 0;
        if (!NumberOf(f[0], d.objectId) || !NumberOf(f[3], d.litres) || !NumberOf(f[4], dismissed))
            continue;
        d.start = core::ParseDati(f[1]);
        d.end = core::ParseDati(f[2]);
        if (d.start <= 0 || d.end < d.start) continue;
        d.dismissed = dismissed != 0;
        d.serialText = f[5];
        d.sensor = f[6];
        d.objectName = f[7];
        announced.push_back(std::move(d));
    }
    return announced;
}

std::filesystem::path AnnouncedDrainsPath(const store::DataPaths& paths) {
    return paths.data() / "AnnouncedDrains.txt";
}

namespace {

std::vector<NewDrain> LoadRecord(const store::DataPaths& paths) {
    std::string bytes;
    if (core::ReadWholeFile(AnnouncedDrainsPath(paths), kMaxRecordBytes, bytes)) return {};
    return ParseAnnouncedDrains(bytes);
}

core::FileError SaveRecord(const store::DataPaths& paths, std::vector<NewDrain> announced) {
    BoundAnnouncedDrains(announced);
    const std::filesystem::path file = AnnouncedDrainsPath(paths);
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

std::vector<NewDrain> LoadAnnouncedDrains(const store::DataPaths& paths) {
    const std::lock_guard lock(RecordLock());
    return LoadRecord(paths);
}

core::FileError SaveAnnouncedDrains(const store::DataPaths& paths,
                                    const std::vector<NewDrain>& announced) {
    const std::lock_guard lock(RecordLock());
    return SaveRecord(paths, announced);
}

std::vector<NewDrain> PendingDrains(const store::DataPaths& paths) {
    std::vector<NewDrain> pending = LoadAnnouncedDrains(paths);
    std::erase_if(pending, [](const NewDrain& d) { return d.dismissed; });
    return pending;
}

core::FileError DismissDrains(const store::DataPaths& paths) {
    const std::lock_guard lock(RecordLock());
    std::vector<NewDrain> announced = LoadRecord(paths);
    if (std::none_of(announced.begin(), announced.end(),
                     [](const NewDrain& d) { return !d.dismissed; }))
        return {};
    for (NewDrain& d : announced) d.dismissed = true;
    return SaveRecord(paths, std::move(announced));
}

NewDrainsOutcome AnnounceNewDrains(const store::DataPaths& paths, int64_t objectId,
                                   core::DateTime first, core::DateTime last) {
    NewDrainsOutcome outcome;
    const std::string object = std::to_string(objectId);
    ObjectReport report;
    ReportRequest request;
    request.objectId = objectId;
    request.period = DrainSearchPeriod(first, last);
    if (const ReportResult rc = AssembleObjectReport(paths, request, report);
        rc != ReportResult::kOk) {
        outcome.result = NewDrainsResult::kReportFailed;
        core::AddJournalEntry(
            core::kJournalError,
            core::TranslateFormat("Сливы не проверены: отчёт не построен (код {})",
                                  core::ResultCode(rc)),
            object);
        return outcome;
    }
    std::vector<NewDrain> found = DrainsEndingIn(report, first, last);
    if (found.empty()) return outcome;
    const std::string name = ObjectName(paths, objectId);
    for (NewDrain& d : found) {
        d.objectId = objectId;
        d.objectName = name;
    }
    core::FileError error;
    {
        const std::lock_guard lock(RecordLock());
        std::vector<NewDrain> announced = LoadRecord(paths);
        outcome.drains = TakeNewDrains(found, announced);
        if (!outcome.drains.empty()) error = SaveRecord(paths, std::move(announced));
    }
    for (const NewDrain& d : outcome.drains)
        core::AddJournalEntry(core::kJournalWarning, DrainText(d), object,
                              d.serialText.empty() ? "0" : d.serialText);
    if (error) {
        outcome.result = NewDrainsResult::kRecordFailed;
        core::AddJournalEntry(core::kJournalError, RecordFailedLine(error), object);
    }
    return outcome;
}

std::string RecordFailedLine(const core::FileError& error) {
    const std::string line =
        core::Translate(kDrainsRecordFailedText) + " " + core::FileErrorText(error);
    return line;
}

std::string DrainText(const NewDrain& d) {
    const std::string sensor =
        d.serialText.empty() ? d.sensor : fmt::format("{} (№{})", d.sensor, d.serialText);
    return core::TranslateFormat(
        "«{}», {}: слив {}, {} – {}", d.objectName, sensor,
        core::FormatQuantity(d.litres, core::Translate(kLitres.volume)),
        core::FormatDateTime(d.start), core::FormatDateTime(d.end));
}

}  // namespace tv::report
