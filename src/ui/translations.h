#pragma once
// Qt's own dialogs and controls in the program's language: the buttons of message boxes ("Отмена",
// "Да"), the calendar's months and weekdays, the context menus of text fields.
#include "core/translation.h"

class QCoreApplication;

namespace tv::ui {

// Loads Qt's translations for `language` in place of those loaded before and makes the language's
// locale the default. English is Qt's own language and needs none. False when Qt's translations
// for the language are not installed (Qt's texts then stay English).
bool InstallLanguage(QCoreApplication& app, core::Language language);

}  // namespace tv::ui
