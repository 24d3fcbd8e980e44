#include "ui/window_title_fit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QScreen>

#include <algorithm>

namespace tv::ui {

bool TitleFitter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && dialog->isWindow() && !dialog->windowTitle().isEmpty()) {
            int wanted = QFontMetrics(QApplication::font("QWorkspaceTitleBar"))
                             .horizontalAdvance(dialog->windowTitle()) +
                         kTitleDecorationWidth;
            if (const QScreen* screen = dialog->screen())
                wanted = std::min(wanted, screen->availableGeometry().width());
            wanted = std::min(wanted, dialog->maximumWidth());
            if (dialog->width() < wanted) dialog->resize(wanted, dialog->height());
        }
    }
    return QObject::eventFilter(watched, event);
}

void FitDialogsToTheirTitles(QApplication& app) {
    app.installEventFilter(new TitleFitter(&app));
}

}  // namespace tv::ui
