#include "ui/grid_delegates.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace tv::ui {

void CentredDelegate::initStyleOption(QStyleOptionViewItem* option,
                                      const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignCenter;
    option->features |= QStyleOptionViewItem::WrapText;
    if (unselectableFirstRow_ && index.row() == 0) option->state &= ~QStyle::State_Selected;
}

void ObjectGridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    if (index.column() != statusColumn_) {
        CentredDelegate::paint(p, option, index);
        return;
    }
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const bool selected = o.state & QStyle::State_Selected;
    const bool error = index.data(kStatusRole).toInt() == 3;
    QColor text =
        selected ? o.palette.color(QPalette::Button) : o.palette.color(QPalette::Highlight);
    if (error) text = Qt::red;
    o.palette.setColor(QPalette::Text, text);
    o.palette.setColor(QPalette::HighlightedText, text);
    if (hoveredRow_ && hoveredRow_() == index.row() + 1) o.font.setUnderline(true);
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
}

void SensorGridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const QVariant barText = index.data(kBarRole);
    if (!barText.isValid()) {
        CentredDelegate::paint(p, option, index);
        return;
    }
    const QRect r = option.rect.adjusted(1, 1, -1, -1);
    p->save();
    p->fillRect(option.rect, option.palette.base());
    const int range = std::max(1, index.data(kBarRangeRole).toInt());
    const int position = std::clamp(index.data(kBarPositionRole).toInt(), 0, range);
    p->setPen(option.palette.color(QPalette::Mid));
    p->drawRect(r.adjusted(0, 0, -1, -1));
    QRect filled = r.adjusted(1, 1, -1, -1);
    filled.setWidth(filled.width() * position / range);
    p->fillRect(filled, index.data(kBarColourRole).value<QColor>());
    QString text = barText.toString();
    const QString alias = index.data(kAliasRole).toString();
    if (!alias.isEmpty() && alias != index.data(Qt::DisplayRole).toString())
        text += QStringLiteral("  ·  ") + alias;
    p->setPen(Qt::black);
    p->drawText(r, Qt::AlignCenter | Qt::TextWordWrap, text);
    p->restore();
}

void ClickableLabel::SetActive(bool active) {
    active_ = active;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, active
                                           ? QApplication::palette().color(QPalette::Highlight)
                                           : QApplication::palette().color(QPalette::WindowText));
    setPalette(pal);
    if (active)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    if (!active) Underline(false);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(e);
}

void ClickableLabel::enterEvent(QEnterEvent* e) {
    if (active_) Underline(true);
    QLabel::enterEvent(e);
}

void ClickableLabel::leaveEvent(QEvent* e) {
    Underline(false);
    QLabel::leaveEvent(e);
}

void ClickableLabel::Underline(bool on) {
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

}  // namespace tv::ui
