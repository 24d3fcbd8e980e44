/*
 * Draws the program's icon and runs the tray icon whose clicks and menu ask the window to restore
 * or close.
 */
#include "ui/program_tray.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "ui/qt_convert.h"

namespace tv::ui {

QIcon ProgramIcon() {
    QPixmap pix(32, 32);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(30, 110, 200));
    p.setPen(Qt::NoPen);
    QPainterPath drop;
    drop.moveTo(16, 2);
    drop.cubicTo(16, 2, 4, 16, 4, 21);
    // The lower half of the ellipse, from 180° through 270°, forms the round bottom of the drop
    // between its two curved sides.
    drop.arcTo(4, 9, 24, 22, 180, 180);
    drop.cubicTo(28, 16, 16, 2, 16, 2);
    p.drawPath(drop);
    return QIcon(pix);
}

ProgramTray::ProgramTray(QObject* parent) : QSystemTrayIcon(ProgramIcon(), parent) {
    setToolTip(QStringLiteral("Tankview"));
    auto* menu = new QMenu;
    // The menu has no parent, so it is deleted when the tray icon is destroyed.
    connect(this, &QObject::destroyed, menu, &QObject::deleteLater);
    connect(menu->addAction(QTranslate("Развернуть")), &QAction::triggered, this,
            &ProgramTray::restoreRequested);
    connect(menu->addAction(QTranslate("Закрыть")), &QAction::triggered, this,
            &ProgramTray::closeRequested);
    setContextMenu(menu);
    connect(this, &QSystemTrayIcon::activated, this, [this](ActivationReason r) {
        // A single click or a double click restores the window. The context click is left to the
        // menu.
        if (r == Trigger || r == DoubleClick) emit restoreRequested();
    });
}

}  // namespace tv::ui
