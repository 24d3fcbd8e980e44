#pragma once
// A window that opens where the user last left it. The rules (which keys, when a stored place
// counts, how it is brought within the screen) are window/layout.h's; here they meet the widgets:
// a dialog takes its place when it is made and gives it back when it finishes, and a dialog
// without a stored place is centred on its owner.
#include <QRect>

#include "core/settings.h"
#include "window/layout.h"

class QDialog;
class QWidget;

namespace tv::ui {

// Without a settings file (tests) the dialog is only centred.
void KeepDialogPlace(QDialog& dialog, core::SettingsFile* file, const window::PlaceKeys& keys);

// The main window before it is first shown: its remembered place, or its first one, within the
// screen it opens on. A maximised window is maximised by its owner afterwards.
void PlaceMainWindow(QWidget& window, const window::WindowPlacement& placement);

window::ScreenRect ToScreenRect(const QRect& r);
QRect ToQRect(const window::ScreenRect& r);
// The margins of a shown window's frame; none for a hidden one.
window::FrameMargins FrameMarginsOf(const QWidget* window);
// The available area (the desktop less its panels) of the screen `near` is on, or the primary.
window::ScreenRect AvailableArea(const QWidget* near);

}  // namespace tv::ui
