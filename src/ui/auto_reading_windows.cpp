#include "ui/auto_reading_windows.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/qt_convert.h"
#include "window/auto_reading.h"

namespace tv::ui {

CountdownDialog::CountdownDialog(QWidget* parent, const QString& caption, const QString& cancelText)
    : QDialog(parent) {
    setWindowTitle(caption);
    text_ = new QLabel;
    cancelButton = new QPushButton(cancelText);
    continueButton = new QPushButton(QStringLiteral("Продолжить"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancelButton);
    buttons->addWidget(continueButton);
    layout_ = new QVBoxLayout(this);
    layout_->addWidget(text_);
    layout_->addLayout(buttons);
    connect(cancelButton, &QPushButton::clicked, this, &CountdownDialog::cancelRequested);
    connect(continueButton, &QPushButton::clicked, this, &CountdownDialog::continueRequested);
}

void CountdownDialog::SetText(const QString& text) {
    if (text_->text() != text) text_->setText(text);
}

CountdownWindow::CountdownWindow(QWidget* parent)
    : CountdownDialog(parent, Q(window::kAutoReadingCaption),
                      QStringLiteral("Отменить считывание")) {
    // No close box: the countdown ends only by its buttons or by the reading.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    hint_ = new QLabel(Q(window::kCloseWindowsHint));
    hint_->setWordWrap(true);
    layout_->insertWidget(1, hint_);
}

void CountdownWindow::Show(const QString& text, bool otherWindowsOpen) {
    SetText(text);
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
    : CountdownDialog(parent, Q(window::kCloseCaption), QStringLiteral("Отмена")) {
    setModal(true);
}

void CloseWindow::Show(const QString& text) {
    SetText(text);
    if (!isVisible()) show();
    raise();
}

void CloseWindow::closeEvent(QCloseEvent* e) {
    // The close box is "Продолжить": the countdown goes on unseen.
    e->ignore();
    emit continueRequested();
}

}  // namespace tv::ui
