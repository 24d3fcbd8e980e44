#pragma once
// The user's choice of language: the languages as a choice offers them, and the rule by which the
// desktop program starts in one.
#include <array>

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

}  // namespace tv::core
