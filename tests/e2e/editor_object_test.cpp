// An object typed into the object editor (its model, no window) is the same object as the one
// added from its JSON document: both program folders read the same simulated sensors and give the
// same reports and chart.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/catalogue.h"
#include "core/datetime.h"
#include "object_shown.h"
#include "reading_fixture.h"
#include "report/report_assembly.h"
#include "report/report_output.h"
#include "store/calibration_file.h"
#include "store/main_db.h"
#include "store/object_commands.h"
#include "store/object_document.h"
#include "support/scripted_prompt.h"
#include "window/calibration_editor_model.h"
#include "window/object_editor_model.h"
#include "window/virtual_sensor_editor_model.h"

namespace tv::test {
namespace {

namespace fs = std::filesystem;
using window::EditorPart;

// The drop-down text the user picks for a data code.
const std::map<std::string, std::string> kTypeOfCode = {
    {"15", "QX-145"}, {"19", "QP-210"}, {"51", "QU-320 (Датчик температуры)"}};

// A lorry with two tanks, the sum of both on the chart and in the fuel report, whose refuellings
// and drains are found by the earlier rules.
constexpr const char* kTwoTankLorry = R"doc({
  "name": "Бензовоз Р321ОТ", "channel": 2,
  "sensors": [
    {"data_code": 15, "serial": 400401, "password": 4444, "name": "Левый",
     "calibration": [{"raw": 0, "liter": 0.0}, {"raw": 2047, "liter": 160.0},
                     {"raw": 4095, "liter": 300.0}]},
    {"data_code": 15, "serial": 400402, "password": 5555, "name": "Правый",
     "calibration": [{"raw": 0, "liter": 0.0}, {"raw": 4095, "liter": 250.0}]}],
  "virtual_sensors": [{"id": 1, "name": "Оба бака", "type": 11, "members": [400401, 400402]}],
  "parameters": [
    {"serial": 400401, "parameter": 1, "alias": "Левый бак", "graph": true, "color": "#1F77B4"},
    {"virtual_sensor": 1, "id": 7, "parameter": 1, "operation": 1,
     "alias": "Сумма уровней топлива (Оба бака)", "graph": true, "color": "#D62728"}],
  "reports": [{"rep_code": 1, "serial": 400401}, {"rep_code": 2, "virtual_parameter": 7}],
  "thresholds": {"up": 20, "down": 15, "rdown": 40, "fwindow": 7, "psg_int": 1,
                 "fuel_events": "classic"}
})doc";

uint32_t Rgb(const std::optional<int64_t>& stored) {
    const auto v = static_cast<uint32_t>(stored.value_or(0));
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// The sensors page: every sensor with its table loaded from a calibration file. Empty, or what
// went wrong.
std::string EnterSensors(window::ObjectEditorModel& e, const store::ObjectDraft& doc,
                         const fs::path& scratch, ScriptedPrompt& prompt) {
    window::SensorGridModel& grid = e.sensorGrid();
    for (size_t i = 0; i < doc.sensors.size(); ++i) {
        const store::DraftSensor& s = doc.sensors[i];
        grid.addSensor();
        grid.chooseType(i, core::ModelName(s.DataCode));
        grid.commitSerial(i, std::to_string(s.Serial));
        grid.commitPassword(i, std::to_string(s.Password));
        grid.commitName(i, s.Name);
        if (s.Calibration.empty()) continue;
        const fs::path file = scratch / (std::to_string(s.Serial) + ".tankviewtt");
        if (!store::WriteCalibrationFile(file, s.Calibration)) return "no calibration file";
        if (!grid.calibrationCaption(i)) return "no calibration editor";
        window::CalibrationEditorModel cal(grid.calibration(i), grid.rows()[i].serialCell,
                                           s.DataCode, prompt);
        cal.show();
        cal.setUsed(true);
        if (!cal.load(file) || !cal.ok()) return "calibration refused: " + prompt.lines().back();
        grid.calibrationChanged(i);
    }
    if (!grid.mayLeave()) return "sensor page: " + prompt.lines().back();
    return {};
}

// The virtual sensors page: each sensor of the document by its name and members.
std::string EnterVirtualSensors(window::ObjectEditorModel& e, const store::ObjectDraft& doc,
                                ScriptedPrompt& prompt) {
    for (const store::DraftVirtualSensor& v : doc.virtualSensors) {
        if (!e.virtualSensors().mayCreate()) return "no virtual sensor editor";
        window::VirtualSensorEditorModel editor(e.virtualSensors(), prompt);
        editor.setName(v.Alias);
        for (size_t m = 0; m < editor.members().size(); ++m) {
            const std::string serial = std::to_string(std::stoul(editor.members()[m].serialText));
            editor.tick(m, v.VirtList.find(std::string(6 - serial.size(), '0') + serial) !=
                               std::string::npos);
        }
        if (!editor.confirm()) return "virtual sensor refused: " + prompt.lines().back();
    }
    return {};
}

// The document's chart line of an editor's line: the sensor's parameter, or the virtual
// sensor's (by name, since ids are each folder's own) with its operation.
const store::DraftParameter* DocumentLine(const window::ObjectEditorModel& e,
                                          const store::ObjectDraft& doc,
                                          const store::DraftParameter& p) {
    const auto isVirtual = [](const store::DraftParameter& q) { return q.VSID != 0; };
    for (const store::DraftParameter& d : doc.parameters) {
        if (d.DataCode != p.DataCode || isVirtual(d) != isVirtual(p)) continue;
        if (!isVirtual(d) && d.Serial == p.Serial) return &d;
        if (!isVirtual(d) || d.OperCode != p.OperCode) continue;
        const auto named =
            std::find_if(doc.virtualSensors.begin(), doc.virtualSensors.end(),
                         [&](const store::DraftVirtualSensor& v) { return v.ID == d.VSID; });
        for (const auto& v : e.virtualSensors().rows())
            if (v.sensor.ID == p.VSID && named != doc.virtualSensors.end() &&
                v.sensor.Alias == named->Alias)
                return &d;
    }
    return nullptr;
}

// The channels page: the document's lines ticked with their names and colours, the others not.
void EnterChannels(window::ObjectEditorModel& e, const store::ObjectDraft& doc) {
    window::ChannelGridModel& grid = e.channelGrid();
    for (size_t c = 0; c < grid.rows().size(); ++c) {
        const store::DraftParameter* d = DocumentLine(e, doc, grid.rows()[c].parameter);
        grid.setGraph(c, d != nullptr);
        if (!d) continue;
        grid.commitName(c, d->Alias);
        grid.setColour(c, Rgb(d->Color));
    }
}

// The reports page: the sensors came with their kinds' reports, which are removed, as a user
// would who wants the document's in its order; then each report of the document is added with
// its source.
std::string EnterReports(window::ObjectEditorModel& e, const store::ObjectDraft& doc,
                         ScriptedPrompt& prompt) {
    window::ReportListModel& reports = e.reportList();
    while (!reports.rows().empty()) {
        prompt = ScriptedPrompt({core::PromptAnswer::kYes});
        reports.remove(reports.rows().size() - 1);
    }
    for (const store::DraftReport& r : doc.reports) {
        const int code = r.VirtID == 0 ? doc.sensors[0].DataCode : 11;
        int dataCode = code;
        for (const auto& s : doc.sensors)
            if (s.Serial == r.Serial) dataCode = s.DataCode;
        reports.add(core::ReportName(r.RepCode, dataCode));
        const size_t row = reports.rows().size() - 1;
        // The virtual source is the channel whose document line the report names.
        std::string wanted;
        if (r.VirtID != 0)
            for (const auto& c : e.channelGrid().rows())
                if (const auto* d = DocumentLine(e, doc, c.parameter); d && d->ID == r.VirtID)
                    wanted = c.parameter.Alias;
        const auto sources = reports.sources(row);
        const auto source = std::find_if(sources.begin(), sources.end(), [&](const auto& src) {
            return r.VirtID == 0 ? src.serial == r.Serial : src.text == wanted;
        });
        if (source == sources.end()) return "no source for report " + std::to_string(r.RepCode);
        reports.chooseSource(row, *source);
    }
    return {};
}

// The settings page: the document's numbers and rules.
void EnterThresholds(window::ObjectEditorModel& e, const store::DraftThresholds& t) {
    window::ThresholdsModel& page = e.thresholds();
    using Fields = window::ThresholdFields;
    page.setThreshold(&Fields::Up, std::to_string(t.Up));
    page.setThreshold(&Fields::Down, std::to_string(t.Down));
    page.setThreshold(&Fields::RDown, std::to_string(t.RDown));
    page.setThreshold(&Fields::FWindow, std::to_string(t.FWindow));
    page.setThreshold(&Fields::PsgInt, std::to_string(t.PsgInt));
    page.setFuelEventRules(t.FuelEvents.empty() ? analysis::FuelEventRules::kTank
                                                : analysis::FuelEventRules::kClassic);
}

// Does in the editor's model what a user does in the dialogs to enter `doc`: the name and
// channel, every sensor with its table loaded from a calibration file, the virtual sensors, the
// chart lines left ticked with their names and colours, the reports with their sources and the
// thresholds. Returns the prompt's lines when "OK" did not store the object.
std::string EnterInEditor(const store::DataPaths& paths, const store::ObjectDraft& doc,
                          const fs::path& scratch) {
    store::ObjectList objects;
    if (store::LoadObjects(paths, objects) != store::ObjectsResult::kOk)
        return "objects not loaded";
    ScriptedPrompt prompt;
    window::ObjectEditorModel e(paths, objects, prompt);
    if (!e.open()) return "editor not opened";
    e.setName(doc.Name);
    e.setChannel(doc.Channel);
    if (std::string failed = EnterSensors(e, doc, scratch, prompt); !failed.empty()) return failed;
    e.showPage(window::EditorPage::kVirtual);
    if (std::string failed = EnterVirtualSensors(e, doc, prompt); !failed.empty()) return failed;
    e.showPage(window::EditorPage::kChannels);
    EnterChannels(e, doc);
    e.showPage(window::EditorPage::kReports);
    if (std::string failed = EnterReports(e, doc, prompt); !failed.empty()) return failed;
    e.showPage(window::EditorPage::kSettings);
    EnterThresholds(e, doc.thresholds);
    if (!e.ok().has(EditorPart::kSaved)) return ::testing::PrintToString(prompt.lines());
    return {};
}

std::string ReportJson(const store::DataPaths& paths, core::DateTime from, core::DateTime to) {
    report::ReportRequest request;
    request.objectId = 1;
    request.period = {from, to};
    report::ObjectReport rep;
    EXPECT_EQ(report::AssembleObjectReport(paths, request, rep), report::ReportResult::kOk);
    std::ostringstream out;
    report::WriteReport(out, report::ReportFormat::kJson, {1, "объект", request.period}, rep);
    return out.str();
}

struct Case {
    const char* what;
    std::string document;
    sim::ObjectConfig device;
};

TEST(EditorObject, ReadsAndReportsAsTheObjectAddedFromItsDocument) {
    const sim::Fleet demo = sim::DemoFleet();
    sim::ObjectConfig lorry;
    lorry.name = "Бензовоз Р321ОТ";
    lorry.channel = 2;
    lorry.sensors = {SimSensor(15, 400401, 4444), SimSensor(15, 400402, 5555)};
    const std::vector<Case> cases = {
        {"the demo bus", sim::ObjectDocumentJson(demo.objects[0]), demo.objects[0]},
        {"two tanks and their sum", kTwoTankLorry, lorry},
    };
    // The sensors' clocks stand still: both folders read the very same records.
    const core::DateTime now = core::Now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto parsed = store::ParseObjectDocument(c.document);
        ASSERT_TRUE(parsed.draft) << parsed.error;
        sim::Fleet fleet = demo;
        fleet.objects = {c.device};

        TempDir dir;
        const store::DataPaths typed{dir / "typed"}, added{dir / "added"};
        for (const auto& p : {typed, added}) {
            fs::create_directories(p.sensors());
            ASSERT_EQ(store::CreateMainDatabase(p.mainDatabase()),
                      store::CreateDatabaseResult::kOk);
        }
        const std::string failure = EnterInEditor(typed, *parsed.draft, dir.path());
        ASSERT_EQ(failure, "");
        {
            store::ObjectList list;
            ScriptedPrompt prompt;
            ASSERT_EQ(store::AddObjectFromDraft(added, list, *parsed.draft, prompt),
                      store::CommandResult::kDone);
        }
        EXPECT_EQ(ShownObject(typed), ShownObject(added));

        for (const auto& p : {typed, added}) {
            SimPort sim(fleet, now);
            ASSERT_TRUE(sim.ready()) << sim.error();
            const ReadingRun run = RunReading(p.programFolder, sim.path(), false, 0);
            ASSERT_EQ(run.results.size(), 1u);
            EXPECT_EQ(run.results[0], reading::ReadingResult::kAllRead);
        }
        const std::string report = ReportJson(typed, now - 3, now + 1);
        EXPECT_EQ(report, ReportJson(added, now - 3, now + 1));
        const auto doc = nlohmann::json::parse(report);
        EXPECT_FALSE(doc["tabs"].empty());
        EXPECT_FALSE(doc["chart"]["series"].empty());
    }
}

}  // namespace
}  // namespace tv::test
