#pragma once
// A dialog that opens where the user last left it: the place is kept in the settings file when
// the dialog closes, and a dialog without a stored place is centred on its parent.
#include "core/settings.h"

class QDialog;

namespace tv::ui {

// Without a settings file (tests) the dialog is only centred.
void KeepDialogPlace(QDialog& dialog, core::SettingsFile* file, core::DialogPlaceKeys keys);

}  // namespace tv::ui
