#pragma once
// The user's choice of language: the languages as a choice offers them, and the rule by which the
// desktop program starts in one.
#include <array>
#include <optional>
#include <string>

#include "core/settings.h"
#include "core/translation.h"

namespace tv::core {

// Each language of kLanguageCodes by its name in itself, as a choice of languages shows it in
// every language.
inline constexpr std::array<const char*, 2> kLanguageNames = {Untranslated("Русский"), "English"};
static_assert(kLanguageNames.size() == kLanguageCodes.size());

// The language the desktop program starts in: the user's choice when there is one, else the
// environment's.
Language ProgramLanguage(std::optional<Language> chosen, const EnvironmentLookup& variable);
// The same with the choice kept in Config.ini (LanguageSetting).
Language ProgramLanguage(const SettingsFile& file, const EnvironmentLookup& variable);

// The value of a program's --lang option ("--lang en" or "--lang=en"; the last one given, as the
// parsers take it), read before the parser runs, since the options' help is already in the
// language; nullopt without the option. The value as given: ParseLanguage tells what it names.
std::optional<std::string> LanguageOptionValue(int argc, const char* const* argv);

}  // namespace tv::core
