/*
 * Tests the channel grid of the object editor: a table of bad channel names, each refused with its
 * own prompt line, and channel rows that follow their sensor's serial and store a chosen colour
 * with its bytes reversed.
 */
#include "window/channel_grid_model.h"

#include <gtest/gtest.h>

#include "window/object_editor_fixture.h"

namespace tv::window {
namespace {

TEST(ChannelGridModel, BadNamesAreRefusedWithTheirMessage) {
    // Each case pairs a description, an action on the editor and the prompt line expected, title
    // and text split by '|'; ExpectRefusals checks them all.
    const Refusal cases[] = {
        {"a carriage return in a channel's name",
         [](Editor& e) {
             e.model->showPage(EditorPage::kChannels);
             e.model->channelGrid().commitName(0, "Уровень\r");
         },
         "Внимание!|Имя не может содержать переводы строк и другие управляющие символы"},
        {"a character Windows-1251 has not in a channel's name",
         [](Editor& e) {
             e.model->showPage(EditorPage::kChannels);
             e.model->channelGrid().commitName(0, "Уровень 🚌");
         },
         "Внимание!|Имя не может содержать символ U+1F68C (позиция 9): его нет в кодировке "
         "Windows-1251"},
        {"a C1 control character in a channel's name",
         [](Editor& e) {
             e.model->showPage(EditorPage::kChannels);
             // The bytes C2 9B are UTF-8 for U+009B. Positions count characters from 1, so after
             // the seven letters of "Уровень" it is character 8. The emoji above is character 9,
             // after the space.
             e.model->channelGrid().commitName(0, "Уровень\xC2\x9B");
         },
         "Внимание!|Имя не может содержать управляющий символ U+009B (позиция 8)"},
        {"a channel name twice",
         [](Editor& e) {
             e.model->showPage(EditorPage::kChannels);
             ChannelGridModel& grid = e.model->channelGrid();
             // Row 1 takes the alias row 0 already has. The refusal quotes that name with the
             // sensor's serial in parentheses.
             grid.commitName(1, grid.rows()[0].parameter.Alias);
         },
         "Ошибка|''Уровень топлива (000005)'' уже существует. Задайте другое имя"},
    };
    ExpectRefusals(cases);
}

// The channels page shows every parameter of every sensor; a serial changed later retitles them,
// and a colour chosen is stored with red in the low byte.
TEST(ChannelGridModel, ChannelsFollowTheirSensor) {
    test::WindowFolder folder;
    Editor e(folder);
    e.sensor("QU-320 (Датчик температуры)", "5", "Т");
    e.model->showPage(EditorPage::kChannels);
    ChannelGridModel& grid = e.model->channelGrid();
    ASSERT_FALSE(grid.rows().empty());
    for (const EditorChannelRow& c : grid.rows()) EXPECT_TRUE(c.title.ends_with(" (000005)"));
    // Only the sensor's serial is edited, yet every row already fetched shows 000042 in its title
    // and 42 in its parameter.
    e.sensors().commitSerial(0, "42");
    for (const EditorChannelRow& c : grid.rows()) {
        EXPECT_TRUE(c.title.ends_with(" (000042)")) << c.title;
        EXPECT_EQ(c.parameter.Serial, 42u);
    }
    // 0x112233 comes back as 0x332211: the outer bytes swap, so the first byte of the chosen
    // colour ends up lowest.
    grid.setColour(0, 0x112233);
    EXPECT_EQ(grid.rows()[0].parameter.Color, 0x332211);
}

}  // namespace
}  // namespace tv::window
