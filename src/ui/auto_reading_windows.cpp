#include "ui/auto_reading_windows.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/dialog_place.h"
#include "ui/qt_convert.h"
#include "ui/window_title_fit.h"
#include "window/auto_reading.h"

namespace tv::ui {
namespace {

// `text` in no more than `lines` lines of `width` pixels: the last paragraph whole, the first
// lines of those above it and "…" in place of the rest.
QString FitLines(const QString& text, const QFontMetrics& metrics, int width, int lines) {
    const auto linesOf = [&](const QString& t) {
        const QRect r =
            metrics.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap, t);
        return (r.height() + metrics.lineSpacing() - 1) / std::max(1, metrics.lineSpacing());
    };
    if (linesOf(text) <= lines) return text;
    const qsizetype split = text.lastIndexOf(QStringLiteral("\n\n"));
    const QString last = split < 0 ? QString() : text.mid(split);
    QStringList above = (split < 0 ? text : text.left(split)).split(QLatin1Char('\n'));
    while (above.size() > 1 && linesOf(above.join(QLatin1Char('\n')) + "\n…" + last) > lines)
        above.removeLast();
    const QString kept = above.join(QLatin1Char('\n'));
    return linesOf(kept + "\n…" + last) <= lines || split < 0 ? kept + "\n…" + last
                                                              : QStringLiteral("…") + last;
}

}  // namespace

CountdownDialog::CountdownDialog(QWidget* parent, const QString& caption, const QString& cancelText)
    : QDialog(parent) {
    setWindowTitle(caption);
    text_ = new QLabel;
    text_->setTextFormat(Qt::PlainText);
    // A reading's warnings can be long: they wrap rather than widen the window off the screen.
    text_->setWordWrap(true);
    cancelButton = new QPushButton(cancelText);
    continueButton = new QPushButton(QTranslate("Продолжить"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancelButton);
    buttons->addWidget(continueButton);
    layout_ = new QVBoxLayout(this);
    layout_->addWidget(text_);
    layout_->addLayout(buttons);
    connect(cancelButton, &QPushButton::clicked, this, &CountdownDialog::cancelRequested);
    connect(continueButton, &QPushButton::clicked, this, &CountdownDialog::continueRequested);
}

void CountdownDialog::setText(const QString& text) {
    // The window's own frame once it has one, before that its owner's (the same window manager's),
    // else a guess: the whole window, frame and all, stays within the screen.
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    window::FrameMargins frame = FrameMarginsOf(isVisible() ? this : owner);
    if (frame == window::FrameMargins{}) frame = window::kTypicalFrame;
    const window::ScreenRect area = AvailableArea(owner ? owner : this);
    if (area.width > 0 && area.height > 0)
        setMaximumSize(area.width - frame.left - frame.right,
                       area.height - frame.top - frame.bottom);
    const QFontMetrics metrics(text_->font());
    const QMargins around = layout_->contentsMargins();
    int natural = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        natural = std::max(natural, metrics.horizontalAdvance(line) + 1);
    const int width = std::min(natural, maximumWidth() - around.left() - around.right());
    // Everything but the text: margins, buttons and the hint.
    const int others = std::max(0, sizeHint().height() - text_->sizeHint().height());
    const int lines = std::max(1, (maximumHeight() - others) / std::max(1, metrics.lineSpacing()));
    const QString shown = FitLines(text, metrics, width, lines);
    if (text_->text() == shown) return;
    text_->setMinimumWidth(width);
    text_->setText(shown);
    // Not adjustSize(): it would hold the window to two thirds of the screen.
    const int w = std::min(std::max(sizeHint().width(), WidthForTitle(*this)), maximumWidth());
    const int h =
        layout_->hasHeightForWidth() ? layout_->totalHeightForWidth(w) : sizeHint().height();
    resize(w, std::min(h, maximumHeight()));
}

CountdownWindow::CountdownWindow(QWidget* parent)
    : CountdownDialog(parent, QTranslate(window::kAutoReadingCaption),
                      QTranslate("Отменить считывание")) {
    // No close box: the countdown ends only by its buttons or by the reading.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    hint_ = new QLabel(QTranslate(window::kCloseWindowsHint));
    hint_->setWordWrap(true);
    layout_->insertWidget(1, hint_);
}

void CountdownWindow::showText(const QString& text, bool otherWindowsOpen) {
    setText(text);
    hint_->setVisible(otherWindowsOpen);
    if (!isVisible()) {
        show();
        if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
    }
    raise();
}

void CountdownWindow::closeEvent(QCloseEvent* e) {
    e->ignore();
}

void CountdownWindow::keyPressEvent(QKeyEvent* e) {
    // Escape would close the window behind the model's back.
    if (e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

CloseWindow::CloseWindow(QWidget* parent)
    : CountdownDialog(parent, QTranslate(window::kCloseCaption), CancelButtonText()) {
    setModal(true);
}

void CloseWindow::showText(const QString& text) {
    setText(text);
    if (!isVisible()) show();
    raise();
}

void CloseWindow::closeEvent(QCloseEvent* e) {
    // The close box is "Продолжить": the countdown goes on unseen.
    e->ignore();
    emit continueRequested();
}

}  // namespace tv::ui
