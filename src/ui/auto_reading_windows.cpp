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

CountdownWindow::CountdownWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Q(window::kAutoReadingCaption));
    // No close box: the countdown ends only by its buttons or by the reading.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    text_ = new QLabel;
    hint_ = new QLabel(Q(window::kCloseWindowsHint));
    hint_->setWordWrap(true);
    cancelButton = new QPushButton(QStringLiteral("Отменить считывание"));
    continueButton = new QPushButton(QStringLiteral("Продолжить"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancelButton);
    buttons->addWidget(continueButton);
    auto* l = new QVBoxLayout(this);
    l->addWidget(text_);
    l->addWidget(hint_);
    l->addLayout(buttons);
    connect(cancelButton, &QPushButton::clicked, this, &CountdownWindow::cancelRequested);
    connect(continueButton, &QPushButton::clicked, this, &CountdownWindow::continueRequested);
}

void CountdownWindow::Show(const QString& text, bool otherWindowsOpen) {
    if (text_->text() != text) text_->setText(text);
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

CloseWindow::CloseWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Q(window::kCloseCaption));
    setModal(true);
    text_ = new QLabel;
    cancelButton = new QPushButton(QStringLiteral("Отмена"));
    continueButton = new QPushButton(QStringLiteral("Продолжить"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancelButton);
    buttons->addWidget(continueButton);
    auto* l = new QVBoxLayout(this);
    l->addWidget(text_);
    l->addLayout(buttons);
    connect(cancelButton, &QPushButton::clicked, this, &CloseWindow::cancelRequested);
    connect(continueButton, &QPushButton::clicked, this, &CloseWindow::continueRequested);
}

void CloseWindow::Show(const QString& text) {
    if (text_->text() != text) text_->setText(text);
    if (!isVisible()) show();
    raise();
}

void CloseWindow::closeEvent(QCloseEvent* e) {
    // The close box is "Продолжить": the countdown goes on unseen.
    e->ignore();
    emit continueRequested();
}

}  // namespace tv::ui
