/*
 * Implements the report command. It registers the command's options, turns the period text into
 * times, starts the program folder through a Session, finds the object, assembles its report and
 * writes it to standard output in the chosen format. BuildCliReport does the shared part and
 * returns the exit code through an out parameter. That parameter starts at 1, becomes 10 plus the
 * assembly's result code when assembly fails, and becomes 0 only once a complete report is built.
 */
#include "report_command.h"

#include <iostream>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/result_code.h"
#include "core/translation.h"
#include "report/report_assembly.h"
#include "report/report_output.h"
#include "session.h"
#include "store/sensor_db.h"

namespace {

using namespace tv;
using core::Translate;
using core::TranslateFormat;

// Covers unparsable or reversed periods, a folder that cannot be started, an unloadable object
// list and an unknown object ID.
constexpr int kBadArguments = 1;
// Base added to the assembly's result code, so a result code of 3 gives exit code 13.
constexpr int kAssemblyFailed = 10;

// Only three failures have their own text; any other non-OK result gets the generic text.
std::string FailureText(report::ReportResult result) {
    switch (result) {
        case report::ReportResult::kMainDbFailed:
            return Translate("невозможно прочитать основную базу данных");
        case report::ReportResult::kSensorDbFailed:
            return Translate("невозможно прочитать записи файла датчика");
        case report::ReportResult::kSensorOpenFailed:
            return Translate("невозможно открыть файл датчика");
        default:
            return Translate("отчёт не построен");
    }
}

}  // namespace

CLI::App* AddReportCommand(CLI::App& app, ReportCommandOptions& options) {
    CLI::App* report = app.add_subcommand("report", Translate("вывести отчёты и график объекта"));
    report->add_option("--object", options.objectId, Translate("ID объекта"))->required();
    report
        ->add_option("--from", options.from, Translate("начало периода, \"dd.mm.yyyy hh:nn[:ss]\""))
        ->required();
    report->add_option("--to", options.to, Translate("конец периода, \"dd.mm.yyyy hh:nn[:ss]\""))
        ->required();
    // CLI11 rejects a format outside kReportFormatNames while parsing, before RunReportCommand
    // parses the name again.
    report->add_option("--format", options.format, Translate("text (по умолчанию), csv или json"))
        ->check(CLI::IsMember(std::vector<std::string>(report::kReportFormatNames.begin(),
                                                       report::kReportFormatNames.end())));
    return report;
}

std::optional<CliReport> BuildCliReport(cli::Session& session, const char* command,
                                        uint32_t objectId, const std::string& fromText,
                                        const std::string& toText, int& exitCode) {
    // Set first so every early return below reports bad arguments, including failures whose
    // message Session has already printed.
    exitCode = kBadArguments;
    const auto from = core::ParseDateTime(fromText);
    const auto to = core::ParseDateTime(toText);
    if (!from || !to) {
        std::cerr << command << ": "
                  << Translate("период указывается как \"dd.mm.yyyy hh:nn[:ss]\"") << "\n";
        return std::nullopt;
    }
    // An equal start and end is refused too, so the period always has a positive length.
    if (*from >= *to) {
        std::cerr << command << ": " << Translate("начало периода должно быть раньше его конца")
                  << "\n";
        return std::nullopt;
    }
    // One running copy per program folder, and a main database of the current version.
    if (!session.start(false)) return std::nullopt;
    const auto objects = session.objects();
    if (!objects) return std::nullopt;
    const auto row = session.find(*objects, objectId);
    if (!row) return std::nullopt;

    CliReport out;
    out.heading = {objectId, (*objects)[*row].Name, {*from, *to}};
    report::ReportRequest request;
    request.objectId = objectId;
    request.period = out.heading.period;
    // AssembleObjectReport fills out.report even on failure, and SensorFailureText reads those
    // partial sensor rows for a second line.
    if (const report::ReportResult rc =
            report::AssembleObjectReport(session.paths(), request, out.report);
        rc != report::ReportResult::kOk) {
        std::cerr << command << ": "
                  << TranslateFormat("{} (код {})", FailureText(rc), core::ResultCode(rc)) << "\n";
        if (const std::string sensor = report::SensorFailureText(session.paths(), out.report);
            !sensor.empty())
            std::cerr << command << ": " << sensor << "\n";
        // The numeric result code is kept in the exit code, so scripts can tell the failures
        // apart.
        exitCode = kAssemblyFailed + core::ResultCode(rc);
        return std::nullopt;
    }
    // A report without a sensor's records would pass for the whole object's.
    if (!out.report.sensorsWithoutFile.empty()) {
        // Every sensor without a file is listed, not just the first one.
        for (const size_t s : out.report.sensorsWithoutFile) {
            const report::SensorListRow& sensor = out.report.sensors[s];
            std::cerr
                << command << ": "
                << TranslateFormat(
                       "нет файла датчика №{}: {}", sensor.serialText,
                       store::SensorFilePath(session.paths(), sensor.type, sensor.serial).string())
                << "\n";
        }
        // Reported with the same exit code as a sensor file that cannot be opened.
        exitCode = kAssemblyFailed + core::ResultCode(report::ReportResult::kSensorOpenFailed);
        return std::nullopt;
    }
    exitCode = 0;
    return out;
}

int RunReportCommand(const CliContext& cli, const ReportCommandOptions& options) {
    const auto format = report::ParseReportFormat(options.format);
    if (!format) {
        std::cerr << "report: " << Translate("формат: text, csv или json") << "\n";
        return kBadArguments;
    }
    // The Session lives until this function returns, so its journal entries are written after the
    // report.
    cli::Session session(cli);
    int rc = 0;
    const auto built =
        BuildCliReport(session, "report", options.objectId, options.from, options.to, rc);
    if (!built) return rc;
    report::WriteReport(std::cout, *format, built->heading, built->report);
    return 0;
}
