// The reading as the lists show it: the sensor rows with their bars, the object statuses, the
// reading buttons.
#include "window/reading_progress.h"

#include <gtest/gtest.h>

#include "window/main_window_fixture.h"

namespace tv::window {
namespace {

using namespace test_window;

// Drives ReadingProgress directly with the notifications a reading sends, against the object list
// loaded from a temporary folder of two objects, and checks what the rows show.
TEST(ReadingProgress, ReadingNotificationsDrawTheRows) {
    test::WindowFolder folder({"А", "Б"});
    ObjectListModel objects;
    ASSERT_EQ(objects.load(folder.paths), store::ObjectsResult::kOk);
    ReadingProgress progress(objects);
    progress.setSensors({Row("100100", "FLS-1", "Бак"), Row("100101", "FLS-2", "Бак 2")});
    progress.onReadingStart();
    // Every object row gets the waiting status at once.
    progress.onAllObjectsWaiting();
    EXPECT_EQ(objects.rows()[1].statusText, "Ожидание");
    progress.onObjectStatusText(0, "Считывание");
    // Every bar gets the search text with range 16 and position 0. Each advanceSearchAnimation
    // step moves the position by one, so two steps give 2.
    progress.onAllSensorBars({"Поиск", 16, 0, reading::kBarGreen});
    progress.onSearchAnimation(true);
    progress.advanceSearchAnimation();
    progress.advanceSearchAnimation();
    EXPECT_TRUE(progress.searchAnimation());
    EXPECT_EQ(progress.sensors()[1].bar->position, 2);
    progress.onAllSensorBars({"Ожидание", 1, 1, reading::kBarYellow});
    // The signal level replaces the alias shown for sensor 0 until onAliasRestored puts a name
    // back.
    progress.onSignalLevel(0, 87);
    EXPECT_EQ(progress.sensors()[0].aliasShown, "Уровень сигнала: 87");
    progress.onSensorBar(0, {"Архив 1", 500, 120, reading::kBarGreen});
    progress.onAliasRestored(0, "FLS-1");
    progress.onSensorBar(0, {"OK", 1, 1, reading::kBarGreen});
    progress.onSensorBar(1, {"Ошибка 21", 1, 1, reading::kBarRed});
    // With no sensor index the bar goes to the header above the rows, not to any sensor.
    progress.onSensorBar(std::nullopt, {"Ошибка связи", 1, 1, reading::kBarRed});
    // A sensor without a stored alias keeps the name its row shows.
    progress.onSignalLevel(1, 60);
    progress.onAliasRestored(1, "");
    EXPECT_EQ(progress.sensors()[1].aliasShown, "FLS-2");
    // The state is written both to the row and to the object's own ReadingState. The last data
    // time becomes the object's text in day.month.year form.
    progress.onObjectState(0, reading::kObjectError);
    progress.onLastDataTime(0, At(2024, 5, 15, 13, 0));

    const auto& s = progress.sensors();
    EXPECT_EQ(s[0].aliasShown, "FLS-1");
    EXPECT_EQ(s[0].bar->text, "OK");
    EXPECT_EQ(s[1].bar->colour, reading::kBarRed);
    // The hint is the bar's text only when asked for with true.
    EXPECT_EQ(progress.sensorHint(1, true), "Ошибка 21");
    EXPECT_EQ(progress.sensorHint(1, false), "");
    EXPECT_EQ(progress.headerBar()->text, "Ошибка связи");
    EXPECT_EQ(objects.rows()[0].statusText, "Считывание");
    EXPECT_EQ(objects.rows()[0].status, reading::kObjectError);
    EXPECT_EQ(objects.objects()[0].ReadingState, reading::kObjectError);
    EXPECT_EQ(objects.objects()[0].LastDataText, "15.05.2024 13:00:00");

    // Out-of-range numbers from a reading of another list change nothing.
    progress.takeChanges();
    progress.onSensorBar(7, {"x", 1, 1, reading::kBarRed});
    progress.onObjectStatusText(9, "x");
    progress.onObjectState(9, reading::kObjectError);
    progress.onLastDataTime(9, At(2024, 5, 15, 13, 0));
    EXPECT_FALSE(progress.takeChanges().any());

    // A found sensor's bar turns green, and the result text is kept on the row.
    progress.onSearchResults({{0, "Датчик найден", true}, {1, "Датчик не найден", false}});
    EXPECT_EQ(s[0].bar->colour, reading::kBarGreen);
    EXPECT_EQ(s[1].searchResult, "Датчик не найден");
    // restoreSensorNames removes every sensor bar and the header bar, and brings the aliases back.
    progress.restoreSensorNames();
    EXPECT_FALSE(s[0].bar);
    EXPECT_FALSE(progress.headerBar());
    EXPECT_EQ(s[0].aliasShown, "FLS-1");
}

TEST(ReadingProgress, ReadingButtonsFollowReaderObjectsAndTheReading) {
    Window w({"А"});
    w.start();
    // Reading one object needs a connected reader.
    EXPECT_FALSE(w.model.reading().readingButtons().oneEnabled);  // no reader
    w.model.reading().setReaderState(true, "Радиосчитыватель № 7 на /dev/pts/3");
    // The reader label is padded with three spaces before and two after.
    EXPECT_EQ(w.model.reading().progress().readerLabel(),
              "   Радиосчитыватель № 7 на /dev/pts/3  ");
    EXPECT_TRUE(w.model.reading().readingButtons().oneEnabled);
    EXPECT_TRUE(w.model.reading().readingButtons().allEnabled);
    // A pending automatic reading disables reading all objects.
    w.model.reading().setAutoReadingPending(true);
    EXPECT_FALSE(w.model.reading().readingButtons().allEnabled);
    w.model.reading().setAutoReadingPending(false);

    // While all objects are read, the all button turns into an enabled stop button and the
    // single-object button is disabled.
    w.model.reading().readingHost().setReadingMode(true, true);
    ReadingButtons b = w.model.reading().readingButtons();
    EXPECT_TRUE(b.allIsStop);
    EXPECT_TRUE(b.allEnabled);
    EXPECT_EQ(b.allHint, "Остановить");
    EXPECT_FALSE(b.oneEnabled);
    // Once stop is pressed, the all button stays disabled until the reading mode ends.
    w.model.reading().readPressed(true);
    EXPECT_FALSE(w.model.reading().readingButtons().allEnabled);
    w.model.reading().readingHost().setReadingMode(false, true);
    b = w.model.reading().readingButtons();
    EXPECT_TRUE(b.oneEnabled);
    EXPECT_FALSE(b.allIsStop);
    EXPECT_EQ(b.allHint, "Считать со всех объектов");
    // Losing the reader disables reading one object again.
    w.model.reading().setReaderState(false, "Радиосчитыватель не подключен");
    EXPECT_FALSE(w.model.reading().readingButtons().oneEnabled);
}

}  // namespace
}  // namespace tv::window
