/*
 * Tests JournalViewerModel, which loads a semicolon-separated cp1251 journal and uses a map of
 * object keys to names. It offers the types, objects and sensors found as filter choices, each
 * headed by "Все". The object, sensor, type and time-span filters combine to give the shown rows.
 * It can be opened with presets for one object, and it refuses a missing or empty file.
 */
#include "window/journal_viewer_model.h"

#include <gtest/gtest.h>

#include "core/codepage.h"
#include "support/temp_dir.h"

namespace tv::window {
namespace {

// Keys match the journal's third field; "3" has no entries, and 0 and 7 have no names.
const std::map<std::string, std::string> kNames = {
    {"1", "Автобус"}, {"2", "Самосвал"}, {"3", "Трактор"}};

// Fields are time, type code, object key, sensor and message. Codes 5, 4, 2 and 3 show as
// Информация, OK, Ошибка and Критическая ошибка, and code 0 as an empty name.
std::string Journal() {
    return core::ToCp1251(
        "01.03.2026 08:00:00;5;0;0;Запуск программы\n"
        "01.03.2026 08:01:00;4;1;000011;Датчик найден\n"
        "01.03.2026 08:02:00;2;2;000022;Датчик не найден\n"
        "02.03.2026 09:00:00;4;2;000023;Датчик найден\n"
        "02.03.2026 09:01:00;3;2;000022;Ошибка SQL\n"
        "02.03.2026 09:02:00;0;7;0;Debug: Warning 521\n"
        "03.03.2026 10:00:00;5;0;0;Выход из программы\n");
}

// Column 4 of each shown row is its message.
std::vector<std::string> Messages(const JournalViewerModel& m) {
    std::vector<std::string> out;
    for (size_t r = 0; r < m.rows().size(); ++r) out.push_back(m.cells(r)[4]);
    return out;
}

TEST(JournalViewer, ListsInOrderOfFirstAppearanceAndEveryFilter) {
    JournalViewerModel m;
    ASSERT_TRUE(m.load(Journal(), kNames));
    // Types are listed in the order they first appear, and the unnamed code 0 is kept as an empty
    // choice.
    EXPECT_EQ(m.types(), (std::vector<std::string>{"Все", "Информация", "OK", "Ошибка",
                                                   "Критическая ошибка", ""}));
    // Keys 0 and 7 have no name, so they are not offered, and their rows show an empty object
    // cell.
    EXPECT_EQ(m.objects(), (std::vector<std::string>{"Все", "Автобус", "Самосвал"}));
    EXPECT_EQ(m.sensors(), (std::vector<std::string>{"Все", "000011", "000022", "000023"}));
    EXPECT_EQ(m.rows().size(), 7u);
    EXPECT_EQ(m.cells(0), (std::vector<std::string>{"01.03.2026 08:00:00", "Информация", "", "",
                                                    "Запуск программы"}));

    // Key 2 has three entries, across sensors 000022 and 000023.
    ASSERT_TRUE(m.selectObject("Самосвал"));
    EXPECT_EQ(Messages(m),
              (std::vector<std::string>{"Датчик не найден", "Датчик найден", "Ошибка SQL"}));
    ASSERT_TRUE(m.selectSensor("000022"));
    EXPECT_EQ(Messages(m), (std::vector<std::string>{"Датчик не найден", "Ошибка SQL"}));
    ASSERT_TRUE(m.selectType("Ошибка"));
    EXPECT_EQ(Messages(m), (std::vector<std::string>{"Датчик не найден"}));
    // Index 0 is "Все" in each list, which clears that filter.
    m.selectType(size_t{0});
    m.selectSensor(size_t{0});
    m.selectObject(size_t{0});
    // Both bounds belong to the span.
    m.setSpan(*core::ParseDateTime("01.03.2026 08:02:00"),
              *core::ParseDateTime("02.03.2026 09:01:00"));
    EXPECT_EQ(Messages(m),
              (std::vector<std::string>{"Датчик не найден", "Датчик найден", "Ошибка SQL"}));
    // The empty type is a valid choice, but its only row lies outside the span, so nothing is
    // shown.
    ASSERT_TRUE(m.selectType(""));
    EXPECT_TRUE(m.rows().empty());
}

TEST(JournalViewer, OpenedForOneObject) {
    struct Case {
        const char* what;
        // Each preset holds the object name, its key and a type chosen by typeForReadingState.
        JournalPresets presets;
        std::string object;
        std::vector<std::string> messages;
    };
    // Reading state 3 selects Ошибка, state 4 selects critical errors, and state 1 leaves the type
    // open.
    const Case cases[] = {
        {"the second object, errors preset",
         {"Самосвал", "2", JournalPresets::typeForReadingState(3)},
         "Самосвал",
         {"Датчик не найден"}},
        {"critical preset",
         {"Самосвал", "2", JournalPresets::typeForReadingState(4)},
         "Самосвал",
         {"Ошибка SQL"}},
        {"no type preset",
         {"Автобус", "1", JournalPresets::typeForReadingState(1)},
         "Автобус",
         {"Датчик найден"}},
        {"an object without entries", {"Трактор", "3", "0"}, "Трактор", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JournalViewerModel m;
        ASSERT_TRUE(m.load(Journal(), kNames, c.presets));
        // The preset object is selected even when, like Трактор, it has no entries.
        EXPECT_EQ(m.objects()[m.objectIndex()], c.object);
        EXPECT_EQ(Messages(m), c.messages);
        // The span stays that of the whole file.
        EXPECT_EQ(m.from(), *core::ParseDateTime("01.03.2026 08:00:00"));
        EXPECT_EQ(m.to(), *core::ParseDateTime("03.03.2026 10:00:00"));
    }
}

TEST(JournalViewer, AMissingOrEmptyJournalCannotBeOpened) {
    test::TempDir dir;
    JournalViewerModel m;
    // A file that does not exist is refused.
    EXPECT_FALSE(m.open(dir / "Log.log", kNames));
    test::WriteFileBytes(dir / "Log.log", "");
    // A file that exists but is empty is refused too, and no rows are shown.
    EXPECT_FALSE(m.open(dir / "Log.log", kNames));
    EXPECT_TRUE(m.rows().empty());
    test::WriteFileBytes(dir / "Log.log", Journal());
    EXPECT_TRUE(m.open(dir / "Log.log", kNames));
    EXPECT_EQ(m.rows().size(), 7u);
}

}  // namespace
}  // namespace tv::window
