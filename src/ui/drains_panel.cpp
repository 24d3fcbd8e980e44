#include "ui/drains_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/qt_convert.h"
#include "window/drains_notice.h"

namespace tv::ui {

DrainsPanel::DrainsPanel(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    setObjectName(QStringLiteral("drainsPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    title_ = new QLabel;
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    top->addWidget(title_, 1);
    auto* hide = new QPushButton(QTranslate("Скрыть"));
    hide->setObjectName(QStringLiteral("dismissDrains"));
    top->addWidget(hide);
    layout->addLayout(top);
    list_ = new QListWidget;
    list_->setMaximumHeight(list_->fontMetrics().height() * 5);
    // A drain's line wraps within the panel's width rather than running out of sight: on a
    // narrow window every drain is read whole, the list scrolling down instead of across.
    list_->setWordWrap(true);
    list_->setResizeMode(QListView::Adjust);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setTextElideMode(Qt::ElideNone);
    layout->addWidget(list_);
    connect(hide, &QPushButton::clicked, this, &DrainsPanel::dismissRequested);
    setVisible(false);
}

void DrainsPanel::refresh(const window::DrainsNotice& notice) {
    title_->setText(Q(notice.title()));
    list_->clear();
    for (const std::string& line : notice.lines()) list_->addItem(Q(line));
    setVisible(notice.shown());
}

}  // namespace tv::ui
