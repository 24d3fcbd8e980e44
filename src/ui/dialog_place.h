#pragma once
// A dialog that opens where the user last left it: the place is kept in the settings file when
// the dialog closes, and a dialog without a stored place is centred on its parent. A remembered
// place comes back whole within the screen.
#include <QRect>

#include "core/settings.h"
#include "window/layout.h"

class QDialog;
class QWidget;

namespace tv::ui {

// Without a settings file (tests) the dialog is only centred.
void KeepDialogPlace(QDialog& dialog, core::SettingsFile* file, core::DialogPlaceKeys keys);

window::ScreenRect ToScreenRect(const QRect& r);
QRect ToQRect(const window::ScreenRect& r);
// The margins of a shown window's frame; none for a hidden one.
window::FrameMargins FrameMarginsOf(const QWidget* window);
// The available area (the desktop less its panels) of the screen `near` is on, or the primary.
window::ScreenRect AvailableArea(const QWidget* near);

}  // namespace tv::ui
