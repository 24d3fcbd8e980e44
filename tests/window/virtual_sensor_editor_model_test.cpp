/*
 * Tests the virtual sensor editor and the list of virtual sensors in the object editor: which
 * kinds of sensor can be combined, the note when a fuel-tank sum mixes calibrated and uncalibrated
 * tanks, refused names and twins, ids above those already stored, and a rename that carries into
 * chart lines and reports. Each test opens an Editor over a WindowFolder, adds sensors with
 * e.sensor, and builds a VirtualSensorEditorModel over e.model->virtualSensors(); confirm() puts
 * the sum on the list, and e.model->ok() stores the object.
 */
#include "window/virtual_sensor_editor_model.h"

#include <gtest/gtest.h>

#include "store/sqlite.h"
#include "window/calibration_editor_model.h"
#include "window/object_editor_fixture.h"

namespace tv::window {
namespace {

// The note the editor shows for the members ticked.
const std::string kUnitsNote =
    "Баки в разных единицах: одни в литрах, другие без тарировки — сумма не считается. Задайте "
    "тарировку каждому баку.";

// The note under the list for the sums named.
std::string ListNote(const std::string& names) {
    // Names come already quoted and joined, e.g. "''Баки''" or "''Баки'', ''Все баки''".
    return names +
           ": баки в разных единицах, одни в литрах, другие без тарировки — сумма не считается. "
           "Задайте тарировку каждому баку.";
}

// A table of `count` points, as the calibration editor leaves it.
std::vector<store::CalibrationPoint> Points(size_t count) {
    // Point i has raw value i*1000 and i*50 litres: a count of 2 gives (0, 0) and (1000, 50), a
    // count of 0 an empty table.
    std::vector<store::CalibrationPoint> points;
    for (size_t i = 0; i < count; ++i)
        points.push_back({static_cast<uint16_t>(i * 1000), static_cast<double>(i * 50)});
    return points;
}

// A sum of fuel tanks adds up when every member is in one unit: all in litres (a table of two
// points or more) or all in raw readings. Otherwise the editor and the list say so, for the members
// ticked and for the sum on the list; other kinds have no litres and never get the note.
TEST(VirtualSensorUnits, ATankSumInTwoUnitsIsNotedInTheEditorAndTheList) {
    struct Case {
        const char* what;
        const char* type;
        std::vector<size_t> points;  // the table of each member
        bool note;
    };
    // A table of two points or more counts as litres, one of zero or one as raw: {2, 1} mixes the
    // two and is noted, while {0, 0} is all raw and is not.
    const Case cases[] = {
        {"every tank in litres", "QX-145", {2, 5}, false},
        {"no tank calibrated", "QX-145", {0, 0}, false},
        {"one tank in litres, one without a table", "QX-145", {2, 0}, true},
        {"a table of one point gives no litres", "QX-145", {2, 1}, true},
        {"three tanks, the last one raw", "QX-145", {3, 2, 0}, true},
        {"temperatures, whatever their rows hold", "QU-320 (Датчик температуры)", {2, 0}, false},
    };
    test::WindowFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor e(folder);
        for (size_t i = 0; i < c.points.size(); ++i) {
            // Sensors get serials "1", "2", … and names "Д1", "Д2", …, in the order of the case's
            // tables.
            e.sensor(c.type, std::to_string(i + 1), "Д" + std::to_string(i + 1));
            e.sensors().calibration(i).points = Points(c.points[i]);
        }
        VirtualSensorEditorModel v(e.model->virtualSensors(), e.prompt);
        ASSERT_EQ(v.categories().size(), 1u);
        // The only category offered holds every member, so row i is the sensor added i-th.
        for (size_t i = 0; i < c.points.size(); ++i) v.tick(i, true);
        EXPECT_EQ(v.unitsNote(), c.note ? kUnitsNote : "");
        v.setName("Баки");
        ASSERT_TRUE(v.confirm()) << ::testing::PrintToString(e.prompt.lines());
        // After confirm the list shows the note for the sum, named in quotes.
        EXPECT_EQ(e.model->virtualSensors().unitsNote(), c.note ? ListNote("''Баки''") : "");
    }
}

// The note follows the ticks and every table given or taken away in the calibration editor, the
// object is stored with it all the same, and the stored sum says it again when the object opens.
TEST(VirtualSensorUnits, TheNoteFollowsTicksAndCalibrationsAndNothingIsRefused) {
    test::WindowFolder folder;
    {
        Editor e(folder);
        for (const char* serial : {"1", "2", "3"}) e.sensor("QX-145", serial, serial);
        e.sensor("QU-320 (Датчик температуры)", "4", "Т1");
        e.sensor("QU-320 (Датчик температуры)", "5", "Т2");
        // What the calibration editor's "OK" does with a table of two points, or with none.
        const auto calibrate = [&](size_t row, bool litres) {
            CalibrationEditorModel cal(e.sensors().calibration(row),
                                       e.sensors().rows()[row].serialCell, 15, e.prompt);
            cal.show();
            cal.setUsed(litres);
            if (litres) {
                cal.add();
                cal.commitRaw(0, "0");
                cal.commitLiter(0, "0");
                cal.enter(0);
                cal.commitRaw(1, "4095");
                cal.commitLiter(1, "300");
            }
            ASSERT_TRUE(cal.ok()) << ::testing::PrintToString(e.prompt.lines());
            EXPECT_TRUE(e.sensors().calibrationChanged(row).has(EditorPart::kVirtual));
        };
        calibrate(0, true);

        VirtualSensorEditorModel v(e.model->virtualSensors(), e.prompt);
        // The first category is the fuel tanks: sensors 0, 1 and 2.
        ASSERT_EQ(v.categories()[0].code, kFuelTankKind);
        v.tick(0, true);
        EXPECT_EQ(v.unitsNote(), "");  // one tank alone
        v.tick(1, true);
        EXPECT_EQ(v.unitsNote(), kUnitsNote);
        v.tick(0, false);
        v.tick(2, true);
        // Tanks 1 and 2 both have no table, so their raw readings add up.
        EXPECT_EQ(v.unitsNote(), "");  // two raw tanks add up
        v.tick(0, true);
        EXPECT_EQ(v.unitsNote(), kUnitsNote);
        // Temperatures have no litres, so ticks there never bring the note.
        v.chooseCategory(1);  // the temperatures
        v.tick(0, true);
        v.tick(1, true);
        EXPECT_EQ(v.unitsNote(), "");
        // Back on the tanks, tanks 0 and 1 are ticked: one in litres, one raw.
        v.chooseCategory(0);
        v.tick(0, true);
        v.tick(1, true);
        v.setName("Баки");
        ASSERT_TRUE(v.confirm());
        EXPECT_EQ(e.model->virtualSensors().unitsNote(), ListNote("''Баки''"));

        calibrate(1, true);
        // With tank 1 calibrated too, both members are in litres and the note goes.
        EXPECT_EQ(e.model->virtualSensors().unitsNote(), "");
        calibrate(2, true);  // not a member of the sum
        // Taking tank 0's table away brings the note back, for members 0 and 1 again.
        calibrate(0, false);
        EXPECT_EQ(e.model->virtualSensors().unitsNote(), ListNote("''Баки''"));

        VirtualSensorEditorModel second(e.model->virtualSensors(), e.prompt);
        second.setName("Все баки");
        // Tank 0 raw and tanks 1 and 2 in litres: this sum is noted as well, and the list names
        // both.
        for (size_t i = 0; i < 3; ++i) second.tick(i, true);
        ASSERT_TRUE(second.confirm());
        EXPECT_EQ(e.model->virtualSensors().unitsNote(), ListNote("''Баки'', ''Все баки''"));

        // The prompt is cleared so the check below shows that storing raises no message at all.
        e.prompt.shown.clear();
        ASSERT_TRUE(e.model->ok().has(EditorPart::kSaved))
            << ::testing::PrintToString(e.prompt.lines());
        EXPECT_TRUE(e.prompt.shown.empty()) << ::testing::PrintToString(e.prompt.lines());
    }
    // The object opened again shows the note from its stored sums, and the editor on sum 0 shows
    // it for that sum's members.
    Editor e(folder, 0);
    EXPECT_EQ(e.model->virtualSensors().unitsNote(), ListNote("''Баки'', ''Все баки''"));
    VirtualSensorEditorModel v(e.model->virtualSensors(), e.prompt, 0);
    EXPECT_EQ(v.unitsNote(), kUnitsNote);
}

// A stored sum renamed: its chart lines and the report drawn from one of them take the new name,
// a line the user named otherwise keeps its name.
TEST(VirtualSensorListModel, RenamingAVirtualSensorRenamesItsChartLines) {
    test::WindowFolder folder;
    {
        Editor e(folder);
        e.sensor("QX-145", "300301", "Бак");
        e.sensor("QX-130", "300302", "Бак 2");
        VirtualSensorEditorModel v(e.model->virtualSensors(), e.prompt);
        v.setName("Оба бака");
        v.tick(0, true);
        v.tick(1, true);
        ASSERT_TRUE(v.confirm());
        // The sum comes with its fuel report, drawn from it.
        ASSERT_EQ(e.model->reportList().rows()[0].source, "Сумма уровней топлива (Оба бака)");
        ASSERT_TRUE(e.model->ok().has(EditorPart::kSaved))
            << ::testing::PrintToString(e.prompt.lines());
    }
    Editor e(folder, 0);
    // Finds the first chart line whose title starts with `start`; if there is none the test fails
    // and an empty row is returned.
    const auto line = [&](const std::string& start) {
        for (const EditorChannelRow& c : e.model->channelGrid().rows())
            if (c.title.starts_with(start)) return c;
        ADD_FAILURE() << start;
        return EditorChannelRow{};
    };
    // The position of the line starting "Среднее", which the user then names plainly "Среднее".
    const size_t mean = static_cast<size_t>(
        std::find_if(e.model->channelGrid().rows().begin(), e.model->channelGrid().rows().end(),
                     [](const EditorChannelRow& c) { return c.title.starts_with("Среднее"); }) -
        e.model->channelGrid().rows().begin());
    e.model->channelGrid().commitName(mean, "Среднее");
    VirtualSensorEditorModel v(e.model->virtualSensors(), e.prompt, 0);
    v.setName("Баки");
    ASSERT_TRUE(v.confirm());
    // The rename reaches the chart lines, so the channels part is marked changed.
    EXPECT_TRUE(v.changes().has(EditorPart::kChannels));
    EXPECT_EQ(line("Сумма").parameter.Alias, "Сумма уровней топлива (Баки)");
    EXPECT_EQ(line("Сумма").title, "Сумма уровней топлива (Баки)");
    EXPECT_EQ(line("Среднее").parameter.Alias, "Среднее");
    EXPECT_EQ(e.model->reportList().rows()[0].source, "Сумма уровней топлива (Баки)");
    ASSERT_TRUE(e.model->ok().has(EditorPart::kSaved))
        << ::testing::PrintToString(e.prompt.lines());

    store::ObjectDraft stored;
    ASSERT_EQ(store::LoadObjectForEditor(folder.paths, e.objects[0], stored),
              store::ObjectsResult::kOk);
    std::vector<std::string> virtualLines;
    // Parameters with a VSID other than 0 are the lines of virtual sensors, in stored order.
    for (const store::DraftParameter& p : stored.parameters)
        if (p.VSID != 0) virtualLines.push_back(p.Alias);
    EXPECT_EQ(virtualLines, (std::vector<std::string>{"Сумма уровней топлива (Баки)", "Среднее"}));
    ASSERT_EQ(stored.virtualSensors.size(), 1u);
    EXPECT_EQ(stored.virtualSensors[0].Alias, "Баки");
}

TEST(VirtualSensorEditorModel, OffersOnlyKindsWithTwoSensorsAndRefusesTwins) {
    test::WindowFolder folder;
    Editor e(folder);
    e.sensor("QX-145", "1", "Б1");
    e.sensor("QU-320 (Датчик температуры)", "2", "Т1");
    {
        VirtualSensorEditorModel v(e.model->virtualSensors(), e.prompt);
        // One tank and one temperature sensor: no kind has two sensors, so nothing is offered.
        EXPECT_TRUE(v.categories().empty());
    }
    e.sensor("QU-320 (Датчик температуры)", "3", "Т2");
    e.sensor("QX-130", "4", "Б2");
    VirtualSensorEditorModel v(e.model->virtualSensors(), e.prompt);
    ASSERT_EQ(v.categories().size(), 2u);
    // The temperature kind is listed first: its second sensor was added before the second tank.
    EXPECT_EQ(v.categories()[0].text, "Датчик температуры");  // its second sensor comes first
    v.tick(0, true);
    v.tick(1, true);
    ASSERT_TRUE(v.confirm());
    VirtualSensorEditorModel twin(e.model->virtualSensors(), e.prompt);
    // The next editor proposes a numbered name; ticking the same two sensors again makes a twin
    // and is refused.
    EXPECT_EQ(twin.name(), "Объединённые датчики 1");
    twin.tick(0, true);
    twin.tick(1, true);
    EXPECT_FALSE(twin.confirm());
    EXPECT_EQ(e.prompt.lines().back(), "Внимание!|Датчик уже существует");
}

// Ids go on above the database's and the grid's, however many digits they have.
TEST(VirtualSensorListModel, TwoNewSensorsGetTwoIdsAboveTheStoredOnes) {
    test::WindowFolder folder;
    {
        store::Connection db;
        // A sensor of another object, id 1200, is written straight into the database so new ids
        // must go above it.
        ASSERT_EQ(db.open(folder.paths.mainDatabase(), store::OpenMode::kExisting), SQLITE_OK);
        ASSERT_EQ(db.exec("INSERT INTO VSensors (ObjID, ID, Alias, VirtList, Type) "
                          "VALUES (7, 1200, 'Чужой', '', 11);"),
                  SQLITE_OK);
    }
    Editor e(folder);
    for (const char* serial : {"1", "2", "3", "4"}) e.sensor("QX-145", serial, serial);
    // Two sums, from sensors 0 and 1 and from 2 and 3, confirmed one after the other.
    for (const auto& [first, second] : {std::pair{0, 1}, std::pair{2, 3}}) {
        VirtualSensorEditorModel v(e.model->virtualSensors(), e.prompt);
        v.setName("Пара " + std::to_string(first));
        v.tick(static_cast<size_t>(first), true);
        v.tick(static_cast<size_t>(second), true);
        ASSERT_TRUE(v.confirm()) << ::testing::PrintToString(e.prompt.lines());
    }
    const auto& rows = e.model->virtualSensors().rows();
    ASSERT_EQ(rows.size(), 2u);
    // The first takes the next id after 1200, and the second goes on from the first even before
    // anything is stored.
    EXPECT_EQ(rows[0].sensor.ID, 1201);
    EXPECT_EQ(rows[1].sensor.ID, 1202);
}

TEST(VirtualSensorEditorModel, BadInputIsRefusedWithItsMessage) {
    const Refusal cases[] = {
        {"a line break in a virtual sensor's name",
         [](Editor& e) {
             // Adding "Б2" gives the fuel kind two sensors to tick.
             e.sensor("QX-145", "7", "Б2");
             VirtualSensorEditorModel v(e.model->virtualSensors(), e.prompt);
             v.chooseCategory(0);
             v.tick(0, true);
             v.tick(1, true);
             v.setName("Оба\nбака");
             EXPECT_FALSE(v.confirm());
         },
         "Внимание!|Имя не может содержать переводы строк и другие управляющие символы"},
        {"a virtual sensor of one member",
         [](Editor& e) {
             e.sensor("QX-145", "7", "Б2");
             VirtualSensorEditorModel v(e.model->virtualSensors(), e.prompt);
             v.tick(0, true);
             EXPECT_FALSE(v.confirm());
         },
         "Внимание!|Выберите более одного датчика"},
        {"a virtual sensor without kin",
         [](Editor& e) {
             e.sensor("QU-320 (Датчик температуры)", "7", "Т");
             // A lone temperature sensor has no kin: mayCreate refuses and gives the message
             // below.
             EXPECT_FALSE(e.model->virtualSensors().mayCreate());
         },
         "Внимание!|Недостаточно реальных датчиков"},
    };
    ExpectRefusals(cases);
}

}  // namespace
}  // namespace tv::window
