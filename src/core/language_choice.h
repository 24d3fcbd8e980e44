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

// The language the desktop program starts in: its Config.ini's setting (LanguageSetting) when the
// user has chosen one, else the environment's.
Language ProgramLanguage(const SettingsFile& file, const EnvironmentLookup& variable);

}  // namespace tv::core
