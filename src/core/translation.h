#pragma once
// The program's texts in the user's language. The Russian texts in the code are the source texts
// and the keys of the message catalogue; a GNU .mo catalogue per other language translates them.
// The language is chosen once at start (the environment, a setting or an option) and holds for the
// whole process; a text without a translation, or a catalogue that cannot be read, shows the
// Russian source text.
//
// The marking functions below are what xgettext looks for (scripts/check-translations.sh):
// Translate, TranslateFormat, TranslatePlural (its two first forms) and TranslateLater.
#include <fmt/format.h>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/settings.h"

namespace tv::core {

enum class Language { kRussian, kEnglish };
// The codes of the languages: the --lang values, the Config.ini values and the catalogue folders.
inline constexpr std::array<const char*, 2> kLanguageCodes = {"ru", "en"};

// "ru" or "en" (any case), nullopt for anything else.
std::optional<Language> ParseLanguage(std::string_view code);
const char* LanguageCode(Language language);

// The language the environment asks for: the first of LANGUAGE, LC_ALL, LC_MESSAGES and LANG that
// is set and not empty decides. LANGUAGE is a list of preferences separated by colons: its first
// entry naming a language we have wins. English for "en..." values, Russian for everything else,
// "C" and "POSIX" included. The variables are read as they are, so that this works on a machine
// with no locale generated but C.UTF-8.
using EnvironmentLookup = std::function<const char*(const char*)>;
Language LanguageFromEnvironment(const EnvironmentLookup& variable);

// The language setting of Config.ini, stored as its code; nullopt when the user has not chosen one
// (empty or unknown value) and the environment decides.
namespace keys {
inline constexpr TextKey kLanguage{"Options", "Language", ""};
}
std::optional<Language> LanguageSetting(const SettingsFile& file);

// One .mo catalogue as msgfmt writes it, read as hostile input: every offset and length is
// checked against the file, and a catalogue with any entry out of bounds is refused as a whole.
class MessageCatalogue {
  public:
    // Nullopt for a file that is not a well-formed catalogue.
    static std::optional<MessageCatalogue> parse(std::string_view bytes);
    // Nullopt when the file cannot be read, is not a regular file, is too large or is damaged.
    static std::optional<MessageCatalogue> load(const std::filesystem::path& file);

    // The translation of `source`, nullptr when there is none (or it is empty: not translated).
    const std::string* find(std::string_view source) const;
    // The plural forms of the entry whose first source form is `one`, empty when there are none.
    std::vector<std::string_view> pluralForms(std::string_view one) const;
    size_t size() const { return entries_.size(); }

  private:
    std::unordered_map<std::string, std::string> entries_;
};

// Index of the plural form for `n` in a language: Russian has three (1 запись, 3 записи,
// 11 записей), English two.
size_t PluralForm(Language language, unsigned long long n);

// The catalogue of a language below a folder: <folder>/<code>/LC_MESSAGES/tankview.mo.
inline constexpr const char* kCatalogueDomain = "tankview";
std::filesystem::path CataloguePath(const std::filesystem::path& folder, Language language);

// Where a program looks for its catalogues, in order: "locale" beside the executable (the build
// tree, a program folder of its own), then the share/locale of an installed program.
std::vector<std::filesystem::path> CatalogueFolders(const std::filesystem::path& executable);

// Makes `language` the language of the process, with the catalogue from the first of `folders`
// that has a readable one. Called once by a program's main before any thread starts (tests may
// call it again). Returns false when a language other than Russian has no usable catalogue: the
// language is then Russian.
bool UseLanguage(Language language, const std::vector<std::filesystem::path>& folders);
Language CurrentLanguage();

// The text in the current language; the source text when there is no translation.
std::string Translate(std::string_view source);

// The text in the current language where the same Russian word means different things: the
// catalogue keys it by `context` as well (msgctxt), e.g. TranslateIn("button", "Отмена") is
// "Cancel" while Translate("Отмена") is a reading's state, "Cancelled".
std::string TranslateIn(std::string_view context, std::string_view source);
// A marker for texts kept in tables and translated where they are shown (Translate at runtime).
constexpr const char* TranslateLater(const char* source) {
    return source;
}

// A marker for Russian texts that are the same in every language, which the catalogue check leaves
// alone: stored data (journal lines, file contents) and answers the program accepts as typed.
constexpr const char* Untranslated(const char* text) {
    return text;
}

namespace detail {
std::string FormatChecked(std::string_view translated, std::string_view source,
                          fmt::format_args args);
std::string_view PluralText(unsigned long long n, const char* one, const char* few,
                            const char* many);
}  // namespace detail

// The translated fmt pattern filled with `args`. A translation whose placeholders do not fit the
// arguments (a broken catalogue) gives the source pattern filled instead of an exception.
template <class... Args>
std::string TranslateFormat(const char* source, const Args&... args) {
    return detail::FormatChecked(Translate(source), source, fmt::make_format_args(args...));
}

// A text that depends on a count, with the three Russian forms as source (for 1, 3 and 11); the
// catalogue keys the entry by the first two. The chosen pattern is filled with `args` (usually n).
template <class... Args>
std::string TranslatePlural(unsigned long long n, const char* one, const char* few,
                            const char* many, const Args&... args) {
    const std::string_view source = PluralForm(Language::kRussian, n) == 0   ? one
                                    : PluralForm(Language::kRussian, n) == 1 ? few
                                                                             : many;
    return detail::FormatChecked(detail::PluralText(n, one, few, many), source,
                                 fmt::make_format_args(args...));
}

}  // namespace tv::core
