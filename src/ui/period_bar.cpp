/*
 * Drives the report period row: a choice box and two date-time pickers, placed by PeriodRowFor on
 * one or two rows of 28 pixels. refresh copies the model into the controls with their signals
 * blocked, so only the user's own changes come back out as signals. A picker change is only
 * flagged as pending. It goes out through pickerEdited when the single-shot timer fires or when a
 * calendar popup hides, and the start picker's edit is always sent before the end's.
 */
#include "ui/period_bar.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#include <utility>

#include "ui/qt_convert.h"
#include "window/layout.h"
#include "window/main_window_model.h"

namespace tv::ui {
namespace {

constexpr int kRowHeight = 28;
constexpr int kControlHeight = 24;

}  // namespace

PeriodBar::PeriodBar(QWidget* parent) : QWidget(parent) {
    caption_ = new QLabel(QTranslate("Период"), this);
    choice_ = new QComboBox(this);
    // Items are added in value order from kPeriodFree to kPeriodMonth. The box's index is what
    // refresh sets from the model's choice and what choiceActivated carries.
    for (int c = window::kPeriodFree; c <= window::kPeriodMonth; ++c)
        choice_->addItem(Q(window::PeriodChoiceName(c)));
    fromLabel_ = new QLabel(QTranslate("с"), this);
    toLabel_ = new QLabel(QTranslate("по"), this);
    start_ = new QDateTimeEdit(this);
    end_ = new QDateTimeEdit(this);
    typing_ = new QTimer(this);
    typing_->setSingleShot(true);
    // A picker changes with every key; the report follows once the typing rests.
    typing_->setInterval(400);
    connect(typing_, &QTimer::timeout, this, &PeriodBar::sendPendingEdits);
    for (QDateTimeEdit* p : {start_, end_}) {
        p->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        p->setCalendarPopup(true);
        // The filter watches the calendar popup's own top-level window, whose Hide event marks the
        // calendar closing.
        p->calendarWidget()->window()->installEventFilter(this);
        // Each change only flags its picker and restarts the timer, so a run of keystrokes on
        // either picker ends in a single send.
        connect(p, &QDateTimeEdit::dateTimeChanged, this, [this, p] {
            (p == start_ ? startPending_ : endPending_) = true;
            typing_->start();
        });
    }
    connect(choice_, &QComboBox::activated, this, &PeriodBar::choiceActivated);
    setFixedHeight(kRowHeight);
}

void PeriodBar::refresh(const window::MainWindowModel& model) {
    // Without the blockers, setting the pickers here would flag them pending and send the model's
    // own values back as edits.
    QSignalBlocker a(choice_), b(start_), c(end_);
    choice_->setCurrentIndex(model.period().choice());
    start_->setDateTime(ToQt(model.period().start()));
    end_->setDateTime(ToQt(model.period().end()));
    // While a reading runs, nothing in the row can be changed. The pickers also need the model's
    // pickersEnabled.
    const bool idle = !model.reading().progress().reading();
    start_->setEnabled(model.period().pickersEnabled() && idle);
    end_->setEnabled(model.period().pickersEnabled() && idle);
    choice_->setEnabled(idle);
}

void PeriodBar::sendPendingEdits() {
    typing_->stop();
    // std::exchange clears each flag as it is read, so an edit is sent once even when both the
    // timer and a calendar close reach here.
    if (std::exchange(startPending_, false)) emit pickerEdited(true, FromQt(start_->dateTime()));
    if (std::exchange(endPending_, false)) emit pickerEdited(false, FromQt(end_->dateTime()));
}

bool PeriodBar::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Hide) {
        for (QDateTimeEdit* p : {start_, end_}) {
            if (watched != p->calendarWidget()->window()) continue;
            // The date taken in the calendar goes first: putting the pickers back before it
            // was sent would drop it without a word.
            sendPendingEdits();
            emit calendarClosed(p == start_);
        }
    }
    // The event is passed on, not swallowed, so the popup still hides.
    return QWidget::eventFilter(watched, e);
}

void PeriodBar::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const int height = arrange(width());
    // The height is set only when it differs, so a resize that keeps the height does not set it
    // again.
    if (height != this->height()) setFixedHeight(height);
}

int PeriodBar::arrange(int width) {
    const QFontMetrics fm(font());
    // What the controls need to show their whole text: their own size hints, taken from the
    // picker's format and the longest choice.
    const int pickerMin = start_->sizeHint().width();
    const int choiceMin = choice_->sizeHint().width();
    const window::PeriodRow r =
        window::PeriodRowFor(width - 4, fm.horizontalAdvance(caption_->text()) + 4,
                             fm.horizontalAdvance(toLabel_->text()) + 2,
                             fm.horizontalAdvance(fromLabel_->text()) + 2, pickerMin, choiceMin);
    // A row index of 1 moves a control down 28 pixels. A picker there sits at y 30, and the bar
    // becomes 2 × 28 = 56 high.
    const int startY = r.startRow * kRowHeight, endY = r.endRow * kRowHeight;
    caption_->setGeometry(0, 4, r.choiceX, 20);
    choice_->setGeometry(r.choiceX, 2, r.choiceWidth, kControlHeight);
    fromLabel_->setGeometry(r.fromLabelX, 4 + startY, r.startX - r.fromLabelX, 20);
    start_->setGeometry(r.startX, 2 + startY, r.pickerWidth, kControlHeight);
    toLabel_->setGeometry(r.toLabelX, 4 + endY, r.endX - r.toLabelX, 20);
    end_->setGeometry(r.endX, 2 + endY, r.pickerWidth, kControlHeight);
    return kRowHeight * r.rows;
}

}  // namespace tv::ui
