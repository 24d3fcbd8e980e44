/*
 * Keeps the sensor-fact record as a tab-separated text file. NoteSensorFact loads the record,
 * drops the facts too old for the new fact, appends it and rewrites the whole file. SensorFactsIn
 * loads the record and keeps the facts inside a period. Both load under one mutex, so a note's
 * load and rewrite never interleave with another note or a read.
 */
#include "report/sensor_facts.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>

#include "report/record_lines.h"

namespace tv::report {
namespace {

// The reading thread notes facts while the fleet overview reads them.
std::mutex& RecordLock() {
    static std::mutex lock;
    return lock;
}

std::vector<SensorFact> LoadRecord(const store::DataPaths& paths) {
    std::string bytes;
    // Any failed read gives an empty record, so the first note starts the file afresh.
    if (core::ReadWholeFile(SensorFactsPath(paths), kMaxRecordBytes, bytes)) return {};
    return ParseSensorFacts(bytes);
}

}  // namespace

std::string SensorFactsText(const std::vector<SensorFact>& facts) {
    std::string text;
    for (const SensorFact& f : facts)
        text += fmt::format("{}\t{}\t{}\t{}\n", f.objectId, core::DatiText(f.time),
                            FieldText(f.serialText),
                            kSensorFactKindNames.at(static_cast<size_t>(f.kind)));
    return text;
}

std::vector<SensorFact> ParseSensorFacts(std::string_view text) {
    std::vector<SensorFact> facts;
    for (std::string_view line : Split(text, '\n')) {
        // Strips the carriage return of CRLF line ends before the line is split.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::vector<std::string_view> f = Split(line, '\t');
        // The empty piece after the final newline, and any malformed line, is skipped rather than
        // failing the whole record.
        if (f.size() != 4) continue;
        SensorFact fact;
        if (!NumberOf(f[0], fact.objectId) || f[2].empty()) continue;
        fact.time = core::ParseDati(f[1]);
        if (fact.time <= 0) continue;
        fact.serialText = f[2];
        const auto kind = std::find(kSensorFactKindNames.begin(), kSensorFactKindNames.end(), f[3]);
        if (kind == kSensorFactKindNames.end()) continue;
        fact.kind = static_cast<SensorFactKind>(kind - kSensorFactKindNames.begin());
        facts.push_back(std::move(fact));
    }
    return facts;
}

std::filesystem::path SensorFactsPath(const store::DataPaths& paths) {
    return paths.data() / "SensorFacts.txt";
}

core::FileError NoteSensorFact(const store::DataPaths& paths, const SensorFact& fact) {
    const std::lock_guard lock(RecordLock());
    std::vector<SensorFact> facts = LoadRecord(paths);
    // Times count in days: a fact at day 45000 keeps only the facts from day 44600 on.
    std::erase_if(facts,
                  [&](const SensorFact& f) { return f.time < fact.time - kSensorFactsKeptDays; });
    facts.push_back(fact);
    core::FileReplacement replacement(SensorFactsPath(paths), core::LinkAtTarget::kReplaced,
                                      core::TargetOwner::kProgram);
    replacement.write(SensorFactsText(facts));
    return replacement.error();
}

std::vector<SensorFact> SensorFactsIn(const store::DataPaths& paths,
                                      const analysis::ReportPeriod& period) {
    std::vector<SensorFact> facts;
    {
        const std::lock_guard lock(RecordLock());
        facts = LoadRecord(paths);
    }
    std::erase_if(facts,
                  [&](const SensorFact& f) { return f.time < period.from || f.time > period.to; });
    return facts;
}

}  // namespace tv::report
