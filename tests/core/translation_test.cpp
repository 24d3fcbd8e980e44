/*
 * Tests how the program's language is chosen: from the environment, from an option code or from
 * the Config.ini setting. It also covers plural-form indices, the .mo catalogue reader on whole
 * and damaged input, and the process-wide current language behind Translate, TranslateFormat,
 * TranslatePlural and TranslateIn. MoFile builds catalogues in memory. The CurrentLanguage fixture
 * writes one into a temporary folder, and its TearDown switches back to Russian with no folders so
 * that no test inherits another's language.
 */
#include "core/translation.h"

#include <gtest/gtest.h>

#include <map>

#include "core/catalogue.h"
#include "core/datetime.h"
#include "core/journal_reader.h"
#include "core/language_choice.h"
#include "support/temp_dir.h"

namespace tv::core {
namespace {

namespace fs = std::filesystem;

TEST(Translation, LanguageFromTheEnvironment) {
    struct Case {
        std::map<std::string, std::string> env;
        Language expected;
    };
    const Language ru = Language::kRussian, en = Language::kEnglish;
    // Only an English locale gives English; C, POSIX, unknown languages and no variables at all
    // give Russian. A set "C" in LC_MESSAGES stops the search before LANG. A LANGUAGE list with no
    // known language gives Russian, even when LANG is English.
    const Case cases[] = {
        {{}, ru},
        {{{"LANG", "en_US.UTF-8"}}, en},
        {{{"LANG", "EN_gb.utf8"}}, en},
        {{{"LANG", "en"}}, en},
        {{{"LANG", "C.UTF-8"}}, ru},
        {{{"LANG", "C"}}, ru},
        {{{"LANG", "POSIX"}}, ru},
        {{{"LANG", "de_DE.UTF-8"}}, ru},
        {{{"LANG", "ru_RU.UTF-8"}}, ru},
        // The first set and non-empty variable decides, in the order of gettext.
        {{{"LC_ALL", "ru_RU.UTF-8"}, {"LANG", "en_US.UTF-8"}}, ru},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "ru_RU.UTF-8"}}, en},
        {{{"LC_MESSAGES", "C"}, {"LANG", "en_US.UTF-8"}}, ru},
        {{{"LANGUAGE", "en"}, {"LC_ALL", "C.UTF-8"}}, en},
        {{{"LANGUAGE", ""}, {"LANG", "en_US.UTF-8"}}, en},
        // LANGUAGE is a list of preferences: its first language that we have wins.
        {{{"LANGUAGE", "de:en_GB:ru"}, {"LANG", "ru_RU.UTF-8"}}, en},
        {{{"LANGUAGE", "ru:en"}, {"LANG", "en_US.UTF-8"}}, ru},
        {{{"LANGUAGE", ":en"}}, en},
        {{{"LANGUAGE", "de:fr"}, {"LANG", "en_US.UTF-8"}}, ru},
    };
    for (const Case& c : cases) {
        // Returning nullptr for absent names lets the function tell an unset variable from an
        // empty one; an empty LC_ALL falls through to the next variable.
        const auto lookup = [&](const char* name) -> const char* {
            const auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        // The environment is listed in full so that a failing case can be identified.
        std::string shown;
        for (const auto& [k, v] : c.env) shown += k + "=" + v + " ";
        EXPECT_EQ(LanguageFromEnvironment(lookup), c.expected) << shown;
    }
}

TEST(Translation, LanguageCodesOfTheOptionAndTheSetting) {
    // Codes match in either case; whole names and empty text are refused.
    EXPECT_EQ(ParseLanguage("en"), Language::kEnglish);
    EXPECT_EQ(ParseLanguage("RU"), Language::kRussian);
    EXPECT_EQ(ParseLanguage("english"), std::nullopt);
    EXPECT_EQ(ParseLanguage(""), std::nullopt);

    test::TempDir dir;
    SettingsFile ini(dir / "Config.ini");
    // LanguageSetting gives nullopt for a missing file and for an unknown code.
    EXPECT_EQ(LanguageSetting(ini), std::nullopt);
    ASSERT_TRUE(ini.write(keys::kLanguage, "fr"));
    EXPECT_EQ(LanguageSetting(ini), std::nullopt);
    ASSERT_TRUE(ini.write(keys::kLanguage, "en"));
    EXPECT_EQ(LanguageSetting(ini), Language::kEnglish);
}

// The desktop program starts in the language of its Config.ini when one is chosen there, whatever
// the environment says; without a choice (no file, no key, empty, unknown) the environment decides.
TEST(Translation, ProgramLanguageHonoursTheSettingOverTheEnvironment) {
    struct Case {
        std::optional<std::string> setting;  // nullopt: no Config.ini at all
        const char* lang;                    // LANG
        Language expected;
    };
    const Language ru = Language::kRussian, en = Language::kEnglish;
    const Case cases[] = {
        {std::nullopt, "en_US.UTF-8", en},
        {std::nullopt, "ru_RU.UTF-8", ru},
        {"", "en_US.UTF-8", en},
        {"fr", "en_US.UTF-8", en},
        {"ru", "en_US.UTF-8", ru},
        {"en", "ru_RU.UTF-8", en},
        {"EN", "C.UTF-8", en},
        {"ru", nullptr, ru},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        SettingsFile ini(dir / "Config.ini");
        // With nullopt no file is written at all; an empty string writes the key with no value.
        if (c.setting) ASSERT_TRUE(ini.write(keys::kLanguage, *c.setting));
        // Only LANG is visible to the code under test; every other variable reads as unset.
        const auto lookup = [&](const char* name) -> const char* {
            return std::string_view(name) == "LANG" ? c.lang : nullptr;
        };
        EXPECT_EQ(ProgramLanguage(ini, lookup), c.expected)
            << c.setting.value_or("(no file)") << " " << (c.lang ? c.lang : "(no LANG)");
    }
}

TEST(Translation, PluralFormsOfEachLanguage) {
    struct Case {
        unsigned long long n;
        size_t russian, english;
    };
    // Russian uses form 0 when n ends in 1 but not 11 (1, 21, 101, 1000001), form 1 when n ends in
    // 2–4 but not 12–14, and form 2 otherwise. English uses form 0 only for 1.
    const Case cases[] = {{0, 2, 1},   {1, 0, 0},   {2, 1, 1},   {4, 1, 1},      {5, 2, 1},
                          {11, 2, 1},  {12, 2, 1},  {14, 2, 1},  {21, 0, 1},     {22, 1, 1},
                          {101, 0, 1}, {111, 2, 1}, {112, 2, 1}, {1000001, 0, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(PluralForm(Language::kRussian, c.n), c.russian) << c.n;
        EXPECT_EQ(PluralForm(Language::kEnglish, c.n), c.english) << c.n;
    }
}

// A .mo file as msgfmt lays it out: header, source table, translation table, then the texts.
std::string MoFile(const std::vector<std::pair<std::string, std::string>>& entries,
                   bool bigEndian = false) {
    // Seven 32-bit header words come first (magic, revision 0, count, two table offsets, two
    // zeros), so the source table starts at 28. Each table entry is a length and an offset, 8
    // bytes in all. With the five kEntries the translation table is at 68 and the texts start at
    // 108.
    std::string out;
    const auto word = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            // Big-endian puts the most significant byte first; the default is little-endian.
            const int shift = bigEndian ? 24 - 8 * i : 8 * i;
            out.push_back(static_cast<char>((v >> shift) & 0xFF));
        }
    };
    const uint32_t n = static_cast<uint32_t>(entries.size());
    const uint32_t sources = 28, translations = sources + 8 * n;
    uint32_t text = translations + 8 * n;
    word(0x950412de);
    word(0);
    word(n);
    word(sources);
    word(translations);
    word(0);
    word(0);
    std::string texts;
    // Offsets keep counting across both tables: all sources first, then all translations. Each
    // text is followed by a NUL that its length leaves out.
    for (int table = 0; table < 2; ++table)
        for (const auto& e : entries) {
            const std::string& s = table == 0 ? e.first : e.second;
            word(static_cast<uint32_t>(s.size()));
            word(text);
            texts += s;
            texts.push_back('\0');
            text += static_cast<uint32_t>(s.size()) + 1;
        }
    return out + texts;
}

// The source of a plural entry: its forms separated by NUL.
std::string Forms(const std::string& one, const std::string& other) {
    // The char is appended to the string, which puts a NUL between the two forms.
    return one + '\0' + other;
}

// The empty source holds the catalogue header. An empty translation such as "Не переведено" counts
// as untranslated.
const std::vector<std::pair<std::string, std::string>> kEntries = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"Ошибка", "Error"},
    {"Объект {}: {}", "Object {}: {}"},
    {Forms("{} запись", "{} записи"), Forms("{} record", "{} records")},
    {"Не переведено", ""},
};

TEST(Translation, CatalogueReadsTranslationsAndPluralForms) {
    for (const bool bigEndian : {false, true}) {
        const auto c = MessageCatalogue::parse(MoFile(kEntries, bigEndian));
        ASSERT_TRUE(c) << bigEndian;
        // find gives a pointer, or nullptr when the text is unknown or its translation is empty.
        // pluralForms looks an entry up by its first form and splits the translation at its NULs.
        ASSERT_NE(c->find("Ошибка"), nullptr);
        EXPECT_EQ(*c->find("Ошибка"), "Error");
        EXPECT_EQ(c->find("Нет такого"), nullptr);
        EXPECT_EQ(c->find("Не переведено"), nullptr);
        EXPECT_EQ(c->pluralForms("{} запись"),
                  (std::vector<std::string_view>{"{} record", "{} records"}));
    }
}

TEST(Translation, DamagedCatalogueIsRefusedAsAWhole) {
    // MoFile's default is little-endian, so patched writes its words in that byte order as well.
    const std::string good = MoFile(kEntries);
    ASSERT_TRUE(MessageCatalogue::parse(good));
    // Every shorter file cuts a text or a table.
    for (size_t size = 0; size < good.size(); ++size)
        EXPECT_FALSE(MessageCatalogue::parse(good.substr(0, size))) << size;

    const auto patched = [&](size_t at, uint32_t value) {
        std::string bytes = good;
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    const uint32_t sources = 28, translations = sources + 8 * uint32_t(kEntries.size());
    // The patched offsets are: 4, the revision; 8, the count; 12 and 16, the table offsets.
    // sources + 8 is the length of the second source ("Ошибка"), and translations + 12 is the
    // offset of the second translation. Setting that length to 5 puts a byte that is not NUL after
    // the claimed end.
    const Case cases[] = {
        {"not a catalogue", patched(0, 0x12345678)},
        {"unknown major revision", patched(4, 0x00020000)},
        {"more entries than the file holds", patched(8, 0x20000000)},
        {"entry count that overflows 32 bits", patched(8, 0xFFFFFFFF)},
        {"source table beyond the end", patched(12, 0xFFFFFFF0)},
        {"translation table beyond the end", patched(16, uint32_t(good.size()))},
        {"text length beyond the end", patched(sources + 8, 0x7FFFFFFF)},
        {"text offset that wraps around", patched(translations + 12, 0xFFFFFFFE)},
        {"text without its NUL", patched(sources + 8, 5)},
    };
    for (const Case& c : cases) EXPECT_FALSE(MessageCatalogue::parse(c.bytes)) << c.what;
    // Large and the right magic, but nothing else that fits.
    EXPECT_FALSE(MessageCatalogue::parse(std::string("\xde\x12\x04\x95", 4) + std::string(3, 'x')));
}

class CurrentLanguage : public ::testing::Test {
  protected:
    // The global language is reset after each test, with no catalogue folders.
    void TearDown() override { UseLanguage(Language::kRussian, {}); }
    void writeCatalogue(const std::string& bytes) {
        // The file goes to dir/en/LC_MESSAGES/tankview.mo, the path CataloguePath gives for
        // English.
        const fs::path file = CataloguePath(dir.path(), Language::kEnglish);
        fs::create_directories(file.parent_path());
        test::WriteFileBytes(file, bytes);
    }
    test::TempDir dir;
};

TEST_F(CurrentLanguage, EnglishTextsFromTheCatalogueAndRussianSourcesOtherwise) {
    writeCatalogue(MoFile(kEntries));
    test::TempDir empty;
    // Folders are searched in order; the empty one has no catalogue, so the one in dir is used.
    ASSERT_TRUE(UseLanguage(Language::kEnglish, {empty.path(), dir.path()}));
    EXPECT_EQ(core::CurrentLanguage(), Language::kEnglish);
    EXPECT_EQ(Translate("Ошибка"), "Error");
    EXPECT_EQ(Translate("Нет такого"), "Нет такого");
    // An empty translation falls back to the source text.
    EXPECT_EQ(Translate("Не переведено"), "Не переведено");
    EXPECT_EQ(TranslateFormat("Объект {}: {}", 3, "Бак"), "Object 3: Бак");
    // n is passed twice: once to choose the form and once as the argument to format.
    const auto records = [](unsigned long long n) {
        return TranslatePlural(n, "{} запись", "{} записи", "{} записей", n);
    };
    EXPECT_EQ(records(1), "1 record");
    EXPECT_EQ(records(3), "3 records");
    EXPECT_EQ(records(11), "11 records");

    // In Russian the sources are used even though a catalogue folder is given.
    ASSERT_TRUE(UseLanguage(Language::kRussian, {dir.path()}));
    EXPECT_EQ(Translate("Ошибка"), "Ошибка");
    EXPECT_EQ(TranslateFormat("Объект {}: {}", 3, "Бак"), "Объект 3: Бак");
    EXPECT_EQ(records(1), "1 запись");
    EXPECT_EQ(records(3), "3 записи");
    EXPECT_EQ(records(11), "11 записей");
    EXPECT_EQ(records(21), "21 запись");
    EXPECT_EQ(records(0), "0 записей");
}

TEST_F(CurrentLanguage, BrokenCatalogueLeavesTheSourceTexts) {
    // Damaged: the program speaks Russian and says so to its caller.
    writeCatalogue(MoFile(kEntries).substr(0, 60));
    // The cut catalogue is refused: UseLanguage returns false and the current language stays
    // Russian.
    EXPECT_FALSE(UseLanguage(Language::kEnglish, {dir.path()}));
    EXPECT_EQ(core::CurrentLanguage(), Language::kRussian);
    EXPECT_EQ(Translate("Ошибка"), "Ошибка");
    EXPECT_EQ(TranslatePlural(3, "{} запись", "{} записи", "{} записей", 3), "3 записи");
    // No catalogue at all.
    test::TempDir empty;
    EXPECT_FALSE(UseLanguage(Language::kEnglish, {empty.path()}));
    EXPECT_EQ(Translate("Ошибка"), "Ошибка");

    // Well-formed, but translations whose placeholders do not fit the arguments, and a plural
    // entry with fewer forms than the language has.
    writeCatalogue(MoFile({{"Объект {}: {}", "Object {5}"},
                           {"Время: {:.1f} с", "Time: {:d} s"},
                           {Forms("{} запись", "{} записи"), "{} record"}}));
    // The catalogue loads, but each translation that does not fit falls back to its Russian
    // source. "{5}" has no matching argument and "{:d}" does not fit a double. The one-form plural
    // entry serves n = 1, while 5 falls back to the source's form for many.
    ASSERT_TRUE(UseLanguage(Language::kEnglish, {dir.path()}));
    EXPECT_EQ(TranslateFormat("Объект {}: {}", 3, "Бак"), "Объект 3: Бак");
    EXPECT_EQ(TranslateFormat("Время: {:.1f} с", 2.5), "Время: 2.5 с");
    EXPECT_EQ(TranslatePlural(1, "{} запись", "{} записи", "{} записей", 1), "1 record");
    EXPECT_EQ(TranslatePlural(5, "{} запись", "{} записи", "{} записей", 5), "5 записей");
}

TEST(Translation, CatalogueFoldersBesideTheProgramThenInstalled) {
    // The first folder is locale beside the executable; the second is share/locale under the
    // executable folder's parent.
    const auto folders = CatalogueFolders("/opt/tv/bin/tankview-cli");
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], fs::path("/opt/tv/bin/locale"));
    EXPECT_EQ(folders[1], fs::path("/opt/tv/share/locale"));
    EXPECT_EQ(CataloguePath("/x", Language::kEnglish), fs::path("/x/en/LC_MESSAGES/tankview.mo"));
}

// The program's own English catalogue, as the build compiles it: durations and hints follow the
// language, the names the journal and the data files store do not.
TEST_F(CurrentLanguage, ProgramCatalogueInEnglish) {
    // TANKVIEW_CATALOGUES is the catalogue folder as a macro given by the build.
    ASSERT_TRUE(UseLanguage(Language::kEnglish, {TANKVIEW_CATALOGUES}));
    // 307 is 5 × 60 + 7, hence "5 h 07 min"; below an hour the hours part is left out.
    EXPECT_EQ(FormatDuration(307), "5 h 07 min");
    EXPECT_EQ(FormatDuration(5), "05 min");
    const std::vector<int> several{51, 11};
    EXPECT_EQ(PasswordRuleHint(several),
              "Sensors of types QU-310 (Temperature sensor), QX-110: enter the sensor's settings "
              "password in the column “Archive reading password”; they have one password for both");
    // Stored names: model names are read back from the files, type names are the journal's.
    EXPECT_EQ(ModelName(51), "QU-310 (Датчик температуры)");
    EXPECT_EQ(CodeFromModelName("QU-310 (Датчик температуры)"), 51);
    EXPECT_EQ(JournalTypeName("3"), "Критическая ошибка");
    EXPECT_EQ(Translate(JournalTypeName("3")), "Critical error");
    // One Russian word, two meanings: the catalogue tells them apart by their context.
    EXPECT_EQ(Translate("Отмена"), "Cancelled");
    EXPECT_EQ(TranslateIn("button", "Отмена"), "Cancel");
    EXPECT_EQ(TranslateIn("no such context", "Отмена"), "Отмена");
    // Back in Russian, TranslateIn gives the source text whatever the context.
    UseLanguage(Language::kRussian, {});
    EXPECT_EQ(TranslateIn("button", "Отмена"), "Отмена");
}

}  // namespace
}  // namespace tv::core
