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

void KeepDialogPlace(QDialog& dialog, core::SettingsFile* file, const window::PlaceKeys& keys) {
    if (!file) return;
    // The dialog's own frame is not known before it is shown: its owner's is the same window
    // manager's, and the same margins serve on the way back.
    const QWidget* owner = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    const window::FrameMargins margins = FrameMarginsOf(owner);
    const window::WindowPlacement placement = window::ReadPlacement(*file, keys);
    if (!dialog.testAttribute(Qt::WA_Resized)) dialog.adjustSize();
    if (const auto inside = window::DialogClientRect(placement, {dialog.width(), dialog.height()},
                                                     margins, AvailableArea(owner)))
        dialog.setGeometry(ToQRect(*inside));
    if (placement.maximized) dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&dialog, file, keys, margins] {
        const window::ScreenRect kept = window::PlaceOf(ToScreenRect(dialog.geometry()), margins);
        window::WritePlacement(
            *file, keys,
            {dialog.isMaximized(), kept.width, kept.height, kept.top, kept.left, true});
    });
}

void PlaceMainWindow(QWidget& window, const window::WindowPlacement& placement) {
    // Not yet framed: the margins are a guess, and the window is placed by its frame's corner, so
    // that a wrong guess never moves it from where it was.
    const window::FrameMargins margins = window::kTypicalFrame;
    const window::ScreenRect inside =
        window::MainWindowClientRect(placement, margins, AvailableArea(&window));
    window.resize(inside.width, inside.height);
    window.move(inside.left - margins.left, inside.top - margins.top);
}

}  // namespace tv::ui
