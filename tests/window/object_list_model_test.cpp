// The object list of the main window: loading, the status column and the journal it opens.
#include "window/object_list_model.h"

#include <gtest/gtest.h>

#include "window/main_window_fixture.h"

namespace tv::window {
namespace {

using namespace test_window;

TEST(ObjectListModel, ABrokenDatabaseStartsWithAnEmptyList) {
    Window w({"Автобус"});
    std::filesystem::remove(w.folder.paths.mainDatabase());
    EXPECT_FALSE(w.model.loadObjectList());
    EXPECT_TRUE(w.objects().empty());
    EXPECT_EQ(w.prompt.lines(),
              (std::vector<std::string>{"Ошибка|Невозможно загрузить базу данных"}));

    // The list alone: no rows, nothing selected, the store's code.
    test::WindowFolder folder({"А", "Б"});
    ObjectListModel list;
    ASSERT_EQ(list.load(folder.paths), store::ObjectsResult::kOk);
    list.select(1);
    std::filesystem::remove(folder.paths.mainDatabase());
    EXPECT_NE(list.load(folder.paths), store::ObjectsResult::kOk);
    EXPECT_TRUE(list.rows().empty());
    EXPECT_EQ(list.selected(), -1);
    EXPECT_EQ(list.shown(), nullptr);
}

TEST(ObjectListModel, AStatusClickOpensTheJournalWithoutSelecting) {
    Window w({"А", "Б"});
    w.start();
    w.model.reading().progress().onObjectState(1, reading::kObjectError);
    w.model.reading().progress().onObjectStatusText(1, "Ошибка");
    w.model.clickStatusCell(2);
    ASSERT_EQ(w.host.journals.size(), 1u);
    EXPECT_EQ(w.host.journals[0].objectName, "Б");
    EXPECT_EQ(w.host.journals[0].objectId, w.objects()[1].ID);
    EXPECT_EQ(w.host.journals[0].typePreset, "2");
    EXPECT_EQ(w.selected(), 0);
    EXPECT_EQ(w.model.objectList().rows()[1].statusText, "Журнал");
    EXPECT_EQ(w.model.objectList().rows()[1].status, 0);
    w.model.clickStatusCell(1);
    EXPECT_EQ(w.host.journals[1].typePreset, "");
    // A critical error presets the critical entries; a row outside the list opens nothing.
    w.model.reading().progress().onObjectState(0, 4);
    w.model.clickStatusCell(1);
    EXPECT_EQ(w.host.journals[2].typePreset, "3");
    EXPECT_FALSE(w.model.clickStatusCell(3).any());
    EXPECT_EQ(w.host.journals.size(), 3u);
}

}  // namespace
}  // namespace tv::window
