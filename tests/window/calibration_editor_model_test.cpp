#include "window/calibration_editor_model.h"

#include <gtest/gtest.h>

#include "support/scripted_prompt.h"
#include "support/temp_dir.h"

namespace tv::window {
namespace {

// Enter in the grid appends a row only from the last one, and only when no cell is empty.
TEST(CalibrationEditorModel, EnterAppendsARowFromACompleteLastRow) {
    CalibrationDraft table{{{0, 0.0}, {1000, 50.0}}, false};
    test::ScriptedPrompt prompt;
    CalibrationEditorModel cal(table, "000042", 15, prompt);
    cal.show();
    EXPECT_EQ(cal.enter(0), 0u);  // not the last row: the cursor stays
    EXPECT_EQ(cal.rows().size(), 2u);
    EXPECT_EQ(cal.enter(1), 2u);
    ASSERT_EQ(cal.rows().size(), 3u);
    EXPECT_EQ(cal.rows()[2], CalibrationRow{});
    EXPECT_EQ(cal.enter(2), 2u);  // its cells are empty
    cal.commitRaw(2, "3000");
    EXPECT_EQ(cal.enter(2), 2u);
    cal.commitLiter(2, "150");
    EXPECT_EQ(cal.enter(2), 3u);
    EXPECT_EQ(cal.rows().size(), 4u);
}

// A row typed between two others stays under the cursor until it is left: its litres are judged
// against the rows next to it by raw value, and it takes its place when the cursor goes on.
TEST(CalibrationEditorModel, ARowBeingTypedStaysInPlaceUntilItIsLeft) {
    const struct {
        const char* how;
        bool byEnter;
    } ways[] = {{"Enter", true}, {"the cursor goes up", false}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        CalibrationDraft table{{{0, 0.0}, {4095, 400.0}}, false};
        test::ScriptedPrompt prompt;
        CalibrationEditorModel cal(table, "000042", 15, prompt);
        cal.show();
        cal.add();
        ASSERT_TRUE(cal.commitRaw(2, "2000"));
        EXPECT_EQ(cal.rows()[2].raw, "2000");  // not moved while its litres are typed
        EXPECT_FALSE(cal.commitLiter(2, "500"));
        EXPECT_EQ(prompt.lines().back(),
                  "Внимание|Каждое предыдущее значение должно быть меньше следующего");
        ASSERT_TRUE(cal.commitLiter(2, "200"));
        if (way.byEnter) {
            EXPECT_EQ(cal.enter(2), 3u);  // the last row was complete: a new one to type in
            EXPECT_EQ(cal.rows().back(), CalibrationRow{});
        } else {
            EXPECT_EQ(cal.leaveRow(2, 1), 2u);  // the 4095 row the cursor went to moved down
        }
        EXPECT_EQ(cal.rows()[0], (CalibrationRow{"0", "0.0"}));
        EXPECT_EQ(cal.rows()[1], (CalibrationRow{"2000", "200"}));
        EXPECT_EQ(cal.rows()[2], (CalibrationRow{"4095", "400.0"}));
        ASSERT_TRUE(cal.ok());
        EXPECT_EQ(table.points,
                  (std::vector<store::CalibrationPoint>{{0, 0.0}, {2000, 200.0}, {4095, 400.0}}));
    }
}

TEST(CalibrationEditorModel, CellChecksAndOkRefuseWhatATableCannotHold) {
    CalibrationDraft table;
    test::ScriptedPrompt prompt;
    CalibrationEditorModel cal(table, "000042", 15, prompt);
    cal.show();
    EXPECT_FALSE(cal.used());
    cal.setUsed(true);
    cal.add();
    EXPECT_FALSE(cal.commitRaw(0, "70000"));
    EXPECT_EQ(prompt.lines().back(), "Внимание|Значение не может превышать 65535");
    EXPECT_EQ(cal.rows()[0].raw, "");
    cal.commitRaw(0, "100");
    cal.commitLiter(0, "10");
    cal.add();
    EXPECT_FALSE(cal.commitRaw(1, "100"));
    EXPECT_EQ(prompt.lines().back(), "Внимание|Значение ''100'' уже есть в таблице");
    EXPECT_FALSE(cal.commitLiter(1, "5"));
    EXPECT_EQ(prompt.lines().back(),
              "Внимание|Каждое следующее значение должно быть больше предыдущего");
    cal.commitRaw(1, "50");
    // Below the 100 row by raw value, so its litres must be below 10.
    EXPECT_FALSE(cal.commitLiter(1, "20"));
    EXPECT_EQ(prompt.lines().back(),
              "Внимание|Каждое предыдущее значение должно быть меньше следующего");
    cal.commitLiter(1, "5,5");
    EXPECT_EQ(cal.leaveRow(1, 0), 1u);
    EXPECT_EQ(cal.rows()[0], (CalibrationRow{"50", "5,5"}));
    // A raw value changed after its litres: "OK" puts the row in its place, where its litres
    // fall.
    cal.commitRaw(0, "150");
    EXPECT_FALSE(cal.ok());
    EXPECT_EQ(prompt.lines().back(),
              "Внимание|Ошибка в строке 1.\rКаждое следующее значение должно быть больше "
              "предыдущего.\rИзмените значение или удалите строку");
    EXPECT_EQ(cal.rows()[1], (CalibrationRow{"150", "5,5"}));
    cal.remove(1);
    cal.add();
    cal.commitRaw(1, "200");
    EXPECT_FALSE(cal.ok());  // an empty litres cell in the last row
    EXPECT_EQ(prompt.lines().back(),
              "Внимание|Ошибка в строке 2. Ячейки не должны быть пустыми.\rВведите значение или "
              "удалите строку");
    EXPECT_EQ(table.points, (std::vector<store::CalibrationPoint>{{100, 10.0}}));
    EXPECT_FALSE(cal.commitLiter(1, "1e308"));
    EXPECT_EQ(prompt.lines().back(),
              "Внимание|Значение ''1e308'' вне допустимых пределов: от -1000000 до 1000000 л");
    EXPECT_EQ(cal.rows()[1].liter, "");
    cal.commitLiter(1, "30,5");
    ASSERT_TRUE(cal.ok());
    EXPECT_EQ(table.points, (std::vector<store::CalibrationPoint>{{100, 10.0}, {200, 30.5}}));

    // Unticked and "OK": no table.
    cal.setUsed(false);
    ASSERT_TRUE(cal.ok());
    EXPECT_TRUE(table.points.empty());
}

TEST(CalibrationEditorModel, ASavedTableGetsTheTableFilesExtensionWhenNoneWasTyped) {
    const struct {
        const char* chosen;
        const char* saved;
    } cases[] = {
        {"/tmp/бак", "/tmp/бак.tankviewtt"},
        {"/tmp/бак.tankviewtt", "/tmp/бак.tankviewtt"},
        {"/tmp/бак.txt", "/tmp/бак.txt"},  // what the user typed stays
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalibrationEditorModel::withFileExtension(c.chosen), c.saved) << c.chosen;
}

TEST(CalibrationEditorModel, FileRoundTripAndADamagedFileLeavesTheGrid) {
    test::TempDir dir;
    CalibrationDraft table{{{0, 0.0}, {1000, 50.0}, {4095, 300.0}}, false};
    test::ScriptedPrompt prompt;
    CalibrationEditorModel cal(table, "000042", 15, prompt);
    cal.show();
    EXPECT_EQ(cal.defaultFileName(), "Тарировочная таблица QX-145 000042.tankviewtt");
    ASSERT_TRUE(cal.save(dir / "t.tankviewtt"));
    cal.clear();
    ASSERT_TRUE(cal.load(dir / "t.tankviewtt"));
    EXPECT_EQ(cal.rows().size(), 4u);  // and one empty row
    ASSERT_TRUE(cal.ok());
    EXPECT_EQ(table.points,
              (std::vector<store::CalibrationPoint>{{0, 0.0}, {1000, 50.0}, {4095, 300.0}}));

    std::string bytes = test::ReadFileBytes(dir / "t.tankviewtt");
    bytes[12] ^= 1;
    test::WriteFileBytes(dir / "bad.tankviewtt", bytes);
    const auto rows = cal.rows();
    EXPECT_FALSE(cal.load(dir / "bad.tankviewtt"));
    EXPECT_EQ(prompt.lines().back(), "Ошибка|Файл поврежден");
    EXPECT_EQ(cal.rows(), rows);
}

}  // namespace
}  // namespace tv::window
