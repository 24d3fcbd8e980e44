// The window models in English: their messages, the catalogue's names where the editor and the
// journal viewer show them (what the store keeps stays Russian), and the English guide first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/codepage.h"
#include "core/program_folder.h"
#include "core/translation.h"
#include "store/object_commands.h"
#include "support/in_english.h"
#include "support/scripted_prompt.h"
#include "support/temp_dir.h"
#include "window/chart_view_model.h"
#include "window/help_model.h"
#include "window/journal_viewer_model.h"
#include "window/object_editor_fixture.h"
#include "window/virtual_sensor_editor_model.h"

namespace tv::window {
namespace {

// English for the test's length, Russian again after it.
struct English : test::InEnglish {
    English() { EXPECT_TRUE(loaded); }
};

TEST(WindowInEnglish, EditorRefusesInEnglish) {
    English english;
    const Refusal cases[] = {
        {"serial 0", [](Editor& e) { e.sensors().commitSerial(0, "0"); },
         "Attention|The sensor serial number must be from 1 to 999999"},
        {"a seventh serial digit", [](Editor& e) { e.sensors().commitSerial(0, "1000000"); },
         "Attention!|The field 'Sensor serial number' takes at most 6 characters"},
        {"a serial twice",
         [](Editor& e) {
             e.sensor("QX-145", "7", "Б2");
             e.sensors().commitSerial(1, "5");
         },
         "Attention|Sensor number 000005 already exists"},
        {"an incomplete row", [](Editor& e) { e.sensors().addSensor(), e.sensors().addSensor(); },
         "Attention!|The field 'Sensor type' is required"},
    };
    ExpectRefusals(cases);
}

// The grids show the catalogue's names in English and take them back as shown. A new object's
// lines are named in English when they are made and stored so (the report sources, the journal and
// every export show them); report kinds are stored as their codes.
TEST(WindowInEnglish, EditorNamesANewObjectsLinesInEnglish) {
    English english;
    test::WindowFolder folder;
    Editor e(folder);
    EXPECT_EQ(e.model->name(), "New object");
    e.model->setName("Tanker");
    e.sensor("QX-145", "300301", "Tank 1");
    e.sensor("QX-130", "300302", "Tank 2");
    // The drop-down's English text is a type as good as the catalogue's name.
    e.sensor("QU-310 (Temperature sensor)", "300303", "Cargo");
    ASSERT_EQ(e.sensors().rows().size(), 3u);
    EXPECT_EQ(e.sensors().rows()[2].typeName, "QU-310 (Temperature sensor)");
    EXPECT_EQ(e.sensors().rows()[2].code, core::CodeFromModelName("QU-310 (Датчик температуры)"));
    const auto types = SensorTypeNames();
    EXPECT_NE(std::find(types.begin(), types.end(), "QU-310 (Temperature sensor)"), types.end());

    VirtualSensorListModel& virtuals = e.model->virtualSensors();
    ASSERT_TRUE(virtuals.mayCreate());
    VirtualSensorEditorModel v(virtuals, e.prompt);
    ASSERT_FALSE(v.categories().empty());
    EXPECT_EQ(v.categories()[0].text, "Fuel level sensor");
    EXPECT_EQ(v.name(), "Combined sensors");
    v.setName("Both");
    v.tick(0, true);
    v.tick(1, true);
    ASSERT_TRUE(v.confirm());

    e.model->showPage(EditorPage::kChannels);
    const auto& channels = e.model->channelGrid().rows();
    ASSERT_FALSE(channels.empty());
    EXPECT_EQ(channels[0].title, "Sum of fuel levels (Both)");
    const auto fuel = std::find_if(channels.begin(), channels.end(), [](const auto& c) {
        return c.parameter.Serial == 300301u && c.parameter.DataCode == 1;
    });
    ASSERT_NE(fuel, channels.end());
    EXPECT_EQ(fuel->title, "Fuel level (300301)");
    EXPECT_EQ(fuel->parameter.Alias, fuel->title);

    e.model->showPage(EditorPage::kReports);
    ReportListModel& reports = e.model->reportList();
    // Each sensor came with its reports, named and sourced in English, and so did the sum.
    ASSERT_EQ(reports.rows().size(), 6u);
    const auto sumReport =
        std::find_if(reports.rows().begin(), reports.rows().end(),
                     [](const EditorReportRow& r) { return r.report.VirtID != 0; });
    ASSERT_NE(sumReport, reports.rows().end());
    EXPECT_EQ(sumReport->name, "Fuel");
    EXPECT_EQ(reports.sourceText(static_cast<size_t>(sumReport - reports.rows().begin())),
              "Sum of fuel levels (Both)");
    const auto tankReport = std::find_if(
        reports.rows().begin(), reports.rows().end(),
        [](const EditorReportRow& r) { return r.report.Serial == 300301u && r.name == "Fuel"; });
    ASSERT_NE(tankReport, reports.rows().end());
    EXPECT_EQ(reports.sourceText(static_cast<size_t>(tankReport - reports.rows().begin())),
              "Tank 1 (300301)");
    const std::vector<std::string> menu = reports.menu();
    ASSERT_NE(std::find(menu.begin(), menu.end(), "Fuel"), menu.end());

    ASSERT_TRUE(e.model->ok().has(EditorPart::kSaved))
        << ::testing::PrintToString(e.prompt.lines());
    store::ObjectDraft stored;
    ASSERT_EQ(store::LoadObjectForEditor(folder.paths, e.objects[0], stored),
              store::ObjectsResult::kOk);
    ASSERT_EQ(stored.reports.size(), 6u);
    const auto storedSum = std::find_if(stored.reports.begin(), stored.reports.end(),
                                        [](const store::DraftReport& r) { return r.VirtID != 0; });
    ASSERT_NE(storedSum, stored.reports.end());
    EXPECT_EQ(storedSum->RepCode, 2);
    std::vector<std::string> aliases;
    for (const store::DraftParameter& p : stored.parameters) aliases.push_back(p.Alias);
    for (const char* name : {"Sum of fuel levels (Both)", "Mean of fuel levels (Both)",
                             "Fuel level (300301)", "Temperature (300303)"})
        EXPECT_NE(std::find(aliases.begin(), aliases.end(), name), aliases.end()) << name;
    for (const std::string& alias : aliases)
        EXPECT_EQ(std::count_if(alias.begin(), alias.end(),
                                [](char c) { return static_cast<unsigned char>(c) >= 0xD0; }),
                  0)
            << alias;  // no Cyrillic letter in an English object's names
}

// The legend names a channel by the catalogue's name of its parameter in English while the
// channel keeps the name the editor stored; a name the user gave stays as it is.
TEST(WindowInEnglish, LegendShowsCatalogueNamesInEnglish) {
    English english;
    const int tank = core::CodeFromModelName("QX-145");
    const std::string level = core::ParameterName(tank, 1);
    struct Case {
        analysis::SeriesInfo info;
        std::string shown;
    } cases[] = {
        {{level + " (300301) Бак", level + " (300301)", 1, tank},
         core::Translate(level) + " (300301) Бак"},
        {{"Сумма уровней топлива (Баки) (x2)", "Сумма уровней топлива (Баки)", 1, tank},
         "Sum of fuel levels (Баки) (x2)"},
        {{"Бак Бак (x1)", "Бак", 1, tank}, "Бак (x1)"},
        {{level + "2 (1)", level + "2", 1, tank}, level + "2 (1)"},  // only a whole name
    };
    EXPECT_NE(core::Translate(level), level);
    for (const Case& c : cases) EXPECT_EQ(LegendTitle(c.info), c.shown) << c.info.title;
}

// The journal keeps its type names in Russian: the viewer shows them in English, filters by
// either, and a type typed as the journal writes it still chooses.
TEST(WindowInEnglish, JournalViewerNamesTypesInEnglish) {
    English english;
    JournalViewerModel m;
    ASSERT_TRUE(m.load(core::ToCp1251("01.03.2026 08:00:00;5;0;0;Запуск программы\n"
                                      "01.03.2026 08:02:00;2;1;000022;Датчик не найден\n"
                                      "02.03.2026 09:01:00;3;1;000022;Ошибка SQL\n"),
                       {{"1", "Самосвал"}}, {"", "", "3"}));
    EXPECT_EQ(m.types(),
              (std::vector<std::string>{"All", "Information", "Error", "Critical error"}));
    EXPECT_EQ(m.typeIndex(), 3u);  // the preset, found under its Russian name
    ASSERT_EQ(m.rows().size(), 1u);
    EXPECT_EQ(m.cells(0)[1], "Critical error");
    EXPECT_EQ(m.cells(0)[4], "Ошибка SQL");  // the journal's own line
    for (const char* typed : {"Ошибка", "Error"}) {
        SCOPED_TRACE(typed);
        ASSERT_TRUE(m.selectType(typed));
        ASSERT_EQ(m.rows().size(), 1u);
        EXPECT_EQ(m.cells(0)[4], "Датчик не найден");
    }
}

// In English the English guide comes first wherever it is, the Russian one when there is none;
// without either the message names every file looked for.
TEST(WindowInEnglish, HelpLooksForTheEnglishGuideFirst) {
    English english;
    struct Case {
        const char* what;
        std::vector<const char*> files;
        const char* expected;  // nullptr: none
    } cases[] = {
        {"the English guide beside the Russian one",
         {"Polarmark_rus.chm", "Polarmark_eng.pdf"},
         "Polarmark_eng.pdf"},
        {"the English guides in their order",
         {"Polarmark_eng.html", "Polarmark_eng.exe"},
         "Polarmark_eng.exe"},
        {"the Russian guide when there is no English one",
         {"Polarmark_rus.html"},
         "Polarmark_rus.html"},
        {"nothing", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const auto folder = dir.path() / core::kHelpFolder;
        std::filesystem::create_directories(folder);
        for (const char* f : c.files) test::WriteFileBytes(folder / f, "x");
        test::ScriptedPrompt prompt;
        HelpModel help(dir.path(), prompt);
        const auto found = help.fileToOpen();
        if (c.expected) {
            EXPECT_EQ(found, folder / c.expected);
            EXPECT_TRUE(prompt.lines().empty());
            continue;
        }
        EXPECT_FALSE(found);
        ASSERT_EQ(prompt.lines().size(), 1u);
        EXPECT_EQ(prompt.lines()[0],
                  "Attention|Help file not found.\nExpected Polarmark_eng.chm, Polarmark_eng.exe, "
                  "Polarmark_eng.pdf, Polarmark_eng.html, Polarmark_rus.chm, Polarmark_rus.exe, "
                  "Polarmark_rus.pdf or Polarmark_rus.html in the folder " +
                      folder.string());
    }
}

}  // namespace
}  // namespace tv::window
