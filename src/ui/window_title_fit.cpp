/*
 * Widens each top-level dialog, when it is shown, to the width its title needs. WidthForTitle
 * measures the title in the title-bar font and adds kTitleDecorationWidth, then caps the result by
 * the available screen width and the window's maximum width. TitleFitter, installed on the whole
 * application by FitDialogsToTheirTitles, then resizes only the dialogs that are narrower than
 * that.
 */
#include "ui/window_title_fit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QScreen>

#include <algorithm>

namespace tv::ui {

int WidthForTitle(const QWidget& window) {
    if (window.windowTitle().isEmpty()) return 0;
    int wanted = QFontMetrics(QApplication::font("QWorkspaceTitleBar"))
                     .horizontalAdvance(window.windowTitle()) +
                 kTitleDecorationWidth;
    if (const QScreen* screen = window.screen())
        wanted = std::min(wanted, screen->availableGeometry().width());
    return std::min(wanted, window.maximumWidth());
}

bool TitleFitter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && dialog->isWindow()) {
            const int wanted = WidthForTitle(*dialog);
            // The dialog is only ever widened and keeps its height, so a dialog already wider than
            // its title stays as it is.
            if (dialog->width() < wanted) dialog->resize(wanted, dialog->height());
        }
    }
    return QObject::eventFilter(watched, event);
}

void FitDialogsToTheirTitles(QApplication& app) {
    app.installEventFilter(new TitleFitter(&app));
}

}  // namespace tv::ui
