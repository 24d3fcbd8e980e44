#include "ui/dialog_place.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

namespace tv::ui {

window::ScreenRect ToScreenRect(const QRect& r) {
    return {r.left(), r.top(), r.width(), r.height()};
}

QRect ToQRect(const window::ScreenRect& r) {
    return {r.left, r.top, r.width, r.height};
}

window::FrameMargins FrameMarginsOf(const QWidget* window) {
    if (!window || !window->isVisible()) return {};
    const QRect frame = window->frameGeometry();
    const QRect inside = window->geometry();
    return {inside.left() - frame.left(), inside.top() - frame.top(),
            frame.right() - inside.right(), frame.bottom() - inside.bottom()};
}

window::ScreenRect AvailableArea(const QWidget* near) {
    const QScreen* screen = near ? near->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? ToScreenRect(screen->availableGeometry()) : window::ScreenRect{};
}

void KeepDialogPlace(QDialog& dialog, core::SettingsFile* file, core::DialogPlaceKeys keys) {
    if (!file) return;
    // The dialog's own frame is not known before it is shown: its owner's is the same window
    // manager's, and the same margins serve on the way back.
    const QWidget* owner = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    const window::FrameMargins margins = FrameMarginsOf(owner);
    if (const auto place = core::ReadDialogPlace(*file, keys)) {
        if (!dialog.testAttribute(Qt::WA_Resized)) dialog.adjustSize();
        dialog.setGeometry(ToQRect(
            window::ClientRectFor({place->first, place->second, dialog.width(), dialog.height()},
                                  margins, AvailableArea(owner))));
    }
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&dialog, file, keys, margins] {
        const window::ScreenRect kept = window::PlaceOf(ToScreenRect(dialog.geometry()), margins);
        core::WriteDialogPlace(*file, keys, kept.left, kept.top);
    });
}

}  // namespace tv::ui
