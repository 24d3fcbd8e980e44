/*
 * Paints grid cells and draws two kinds of label. CentredDelegate centres and wraps text, and can
 * keep the first row from looking selected. The object and sensor delegates use its painting for
 * the cells they do not draw themselves. The object delegate recolours the status column and
 * underlines the hovered row's status. The sensor delegate draws a filled bar with text from the
 * model's bar roles. ElidedLabel cuts its text with an ellipsis and shows the whole text as a
 * tooltip; ClickableLabel emits clicked on a left release inside it.
 */
#include "ui/grid_delegates.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "ui/qt_convert.h"

namespace tv::ui {

void CentredDelegate::initStyleOption(QStyleOptionViewItem* option,
                                      const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignCenter;
    option->features |= QStyleOptionViewItem::WrapText;
    // With the flag set, row 0 never draws as selected.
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
    // A status value of 3 draws in red, whether or not the row is selected.
    const bool error = index.data(kStatusRole).toInt() == 3;
    // Selected cells take the button colour so they read on the highlight; other cells take the
    // highlight colour.
    QColor text =
        selected ? o.palette.color(QPalette::Button) : o.palette.color(QPalette::Highlight);
    if (error) text = Qt::red;
    o.palette.setColor(QPalette::Text, text);
    o.palette.setColor(QPalette::HighlightedText, text);
    // The callback's value is compared with row + 1, so a value of 0 underlines no row.
    if (hoveredRow_ && hoveredRow_() == index.row() + 1) o.font.setUnderline(true);
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
}

QString BarText(const QString& status, const QString& shown, const QString& own) {
    // Status "45 %" with alias "Tank" over own name "T1" gives "45 % · Tank". An empty alias, or
    // one equal to the own name, leaves the status alone.
    if (shown.isEmpty() || shown == own) return status;
    return status + QStringLiteral(" · ") + shown;
}

void SensorGridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const QVariant barText = index.data(kBarRole);
    if (!barText.isValid()) {
        CentredDelegate::paint(p, option, index);
        return;
    }
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->fillRect(option.rect, option.palette.base());
    // The track: a grey trough with a dark outline, so that even an empty bar reads as one.
    const QRectF track = QRectF(option.rect).adjusted(2.5, 3.5, -2.5, -3.5);
    p->setPen(QPen(QColor(110, 110, 110), 1));
    p->setBrush(QColor(232, 232, 232));
    p->drawRoundedRect(track, 3, 3);
    // The filled part in the reading's colour, edged with a darker shade of it.
    const int range = std::max(1, index.data(kBarRangeRole).toInt());
    const int position = std::clamp(index.data(kBarPositionRole).toInt(), 0, range);
    const QColor colour = index.data(kBarColourRole).value<QColor>();
    if (position > 0) {
        QRectF filled = track.adjusted(1, 1, -1, -1);
        filled.setWidth(filled.width() * position / range);
        p->setPen(QPen(colour.darker(150), 1));
        p->setBrush(colour);
        p->drawRoundedRect(filled, 2, 2);
    }
    // The text over the bar: shrunk a little where it is too wide, then cut with an ellipsis
    // (the hint has the whole of it), drawn dark on a light halo so that it reads on any fill.
    const QString text = BarText(barText.toString(), index.data(kAliasRole).toString(),
                                 index.data(Qt::DisplayRole).toString());
    const QRectF textRect = track.adjusted(4, 0, -4, 0);
    QFont font = option.font;
    // From 10 points, the text shrinks in half-point steps to no less than 8.
    const qreal smallest = font.pointSizeF() * 0.8;
    while (QFontMetricsF(font).horizontalAdvance(text) > textRect.width() &&
           font.pointSizeF() - 0.5 >= smallest)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    p->setFont(font);
    const QString shown =
        QFontMetrics(font).elidedText(text, Qt::ElideRight, static_cast<int>(textRect.width()));
    p->setPen(QColor(255, 255, 255, 200));
    // Four one-pixel offsets in translucent white form the halo under the black text.
    for (const QPointF d : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
        p->drawText(textRect.translated(d), Qt::AlignCenter, shown);
    p->setPen(Qt::black);
    p->drawText(textRect, Qt::AlignCenter, shown);
    p->restore();
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Layouts may shrink the label to this width, well below its text, because paintEvent elides the
// rest.
QSize ElidedLabel::minimumSizeHint() const {
    // Room for a few letters and the "…".
    return {fontMetrics().horizontalAdvance(Q(core::Untranslated("Радио…"))),
            QLabel::minimumSizeHint().height()};
}

bool ElidedLabel::whole() const {
    return fontMetrics().horizontalAdvance(text()) <= contentsRect().width();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = contentsRect();
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.setFont(font());
    // This replaces QLabel's own painting: one line, cut at the width of the contents.
    p.drawText(r, static_cast<int>(alignment()) | Qt::TextSingleLine,
               fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
}

bool ElidedLabel::event(QEvent* e) {
    // This applies only when no tooltip is set. The full text shows while it is cut, and the event
    // is consumed either way.
    if (e->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (whole())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(e);
}

void ClickableLabel::setActive(bool active) {
    active_ = active;
    QPalette pal = palette();
    // The colours come from the application palette, so switching back and forth does not drift.
    pal.setColor(QPalette::WindowText, active
                                           ? QApplication::palette().color(QPalette::Highlight)
                                           : QApplication::palette().color(QPalette::WindowText));
    setPalette(pal);
    if (active)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    // Turning the label off removes an underline that hovering may have left.
    if (!active) underline(false);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* e) {
    // A click counts only when the left button is released inside the label, whether or not the
    // label is active.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(e);
}

void ClickableLabel::enterEvent(QEnterEvent* e) {
    if (active_) underline(true);
    QLabel::enterEvent(e);
}

void ClickableLabel::leaveEvent(QEvent* e) {
    underline(false);
    QLabel::leaveEvent(e);
}

void ClickableLabel::underline(bool on) {
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

}  // namespace tv::ui
