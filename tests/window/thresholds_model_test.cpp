/*
 * Tests the thresholds part of the object editor model: how threshold text is taken in, saving and
 * loading template files, the folder the template dialogs open in, the fuel-event rule choice on
 * its way to the stored object, and the refusal of an empty fuel threshold. Each test builds an
 * Editor over a test::WindowFolder, works through e.model->thresholds(), and reads any warning
 * from e.prompt.
 */
#include "window/thresholds_model.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "window/object_editor_fixture.h"

namespace tv::window {
namespace {

TEST(ThresholdsModel, TemplatesCarryTheThresholds) {
    test::WindowFolder folder;
    Editor e(folder);
    // The letter is dropped on entry, so "2a5" is read back as "25".
    e.model->thresholds().setThreshold(&ThresholdFields::Up, "2a5");
    EXPECT_EQ(e.model->thresholds().values().Up, "25");
    const auto file = folder.dir / "t.aft";
    ASSERT_TRUE(e.model->thresholds().saveTemplate(file));
    // setDefaults puts Up back to "15", so the "25" seen after loading can only have come from the
    // file.
    e.model->thresholds().setDefaults();
    EXPECT_EQ(e.model->thresholds().values().Up, "15");
    e.model->thresholds().loadTemplate(file);
    EXPECT_EQ(e.model->thresholds().values().Up, "25");
    // A file of three arbitrary bytes under the template extension must not load as a template.
    test::WriteFileBytes(folder.dir / "x.aft", "MZ\x01");
    // any() being false means no editor part is marked changed by the failed load, and the user
    // gets the warning below instead.
    EXPECT_FALSE(e.model->thresholds().loadTemplate(folder.dir / "x.aft").any());
    EXPECT_EQ(e.prompt.lines().back(), "Внимание!|Ошибка при загрузке шаблона.");
}

// The template dialogs start in the program folder's templates folder; the save offers the
// object's own template there, the folder made for it on the first save.
TEST(ThresholdsModel, TemplateDialogsStartInTheTemplatesFolder) {
    test::WindowFolder folder;
    Editor e(folder);
    ThresholdsModel& t = e.model->thresholds();
    const std::filesystem::path templates = t.templateFolder();
    EXPECT_EQ(templates.parent_path(), folder.paths.programFolder);
    // templateFolder only gives the path; nothing is created until a save is offered.
    EXPECT_FALSE(std::filesystem::exists(templates));
    const std::filesystem::path offered = t.templateToSave();
    // templateToSave makes the folder before it returns the file it offers.
    EXPECT_TRUE(std::filesystem::is_directory(templates));
    EXPECT_EQ(offered, templates / ("Шаблон настроек для " + e.model->name() + ".aft"));
    ASSERT_TRUE(t.saveTemplate(offered));
}

// "Поиск сливов и заправок": an object's choice shows when it is edited, reaches the stored
// object on "OK", and stays through "По умолчанию" and a template.
TEST(ThresholdsModel, TheChoiceOfRulesForRefuellingsAndDrainsReachesTheStoredObject) {
    using analysis::FuelEventRules;
    test::WindowFolder folder({"Автобус"});
    // Reloads the object list and the object at `row` from the folder, as a later editor would,
    // and returns the stored FuelEvents text: "classic" for kClassic, empty for kTank.
    const auto stored = [&](size_t row) {
        store::ObjectList list;
        EXPECT_EQ(store::LoadObjects(folder.paths, list), store::ObjectsResult::kOk);
        store::ObjectDraft d;
        EXPECT_EQ(store::LoadObjectForEditor(folder.paths, list.at(row), d), store::ObjectsResult::kOk);
        return d.thresholds.FuelEvents;
    };
    EXPECT_EQ(std::string(kFuelEventRuleTitles[static_cast<size_t>(FuelEventRules::kClassic)]),
              "Прежний (как в ранних отчётах)");
    {
        Editor e(folder, 0);
        // A stored object without a choice opens with kTank.
        EXPECT_EQ(e.model->thresholds().fuelEventRules(), FuelEventRules::kTank);
        // Choosing the rule already in place marks no part and leaves the model unchanged.
        EXPECT_FALSE(e.model->thresholds().setFuelEventRules(FuelEventRules::kTank).any());
        EXPECT_FALSE(e.model->changed());
        EXPECT_TRUE(e.model->thresholds()
                        .setFuelEventRules(FuelEventRules::kClassic)
                        .has(EditorPart::kSettings));
        EXPECT_TRUE(e.model->changed());
        const auto file = folder.dir / "t.aft";
        ASSERT_TRUE(e.model->thresholds().saveTemplate(file));
        e.model->thresholds().setDefaults();
        // The template holds the rule: after defaults, loading it brings kClassic back and marks
        // the settings part.
        EXPECT_TRUE(e.model->thresholds().loadTemplate(file).has(EditorPart::kSettings));
        EXPECT_EQ(e.model->thresholds().fuelEventRules(), FuelEventRules::kClassic);
        // ok() stores the object; on failure the prompt lines are printed to show why.
        ASSERT_TRUE(e.model->ok().has(EditorPart::kSaved))
            << ::testing::PrintToString(e.prompt.lines());
    }
    EXPECT_EQ(stored(0), "classic");
    {
        Editor e(folder, 0);
        EXPECT_EQ(e.model->thresholds().fuelEventRules(), FuelEventRules::kClassic);
        e.model->thresholds().setFuelEventRules(FuelEventRules::kTank);
        ASSERT_TRUE(e.model->ok().has(EditorPart::kSaved));
    }
    // Going back to kTank stores an empty text.
    EXPECT_EQ(stored(0), "");
    // A new object with the earlier rules.
    Editor e(folder);
    // The new object gets a sensor and is stored at row 1, after "Автобус".
    e.sensor("QX-145", "300301", "Бак");
    e.model->thresholds().setFuelEventRules(FuelEventRules::kClassic);
    ASSERT_TRUE(e.model->ok().has(EditorPart::kSaved));
    EXPECT_EQ(stored(1), "classic");
}

TEST(ThresholdsModel, AnEmptyFuelThresholdKeepsTheObjectFromBeingStored) {
    // Each case pairs a description, an action on an editor and the message expected;
    // ExpectRefusals runs them.
    const Refusal cases[] = {
        {"an empty threshold",
         [](Editor& e) {
             e.model->thresholds().setThreshold(&ThresholdFields::Up, "");
             e.model->ok();
         },
         "Внимание|Введите признаки заправки топлива"},
    };
    ExpectRefusals(cases);
}

}  // namespace
}  // namespace tv::window
