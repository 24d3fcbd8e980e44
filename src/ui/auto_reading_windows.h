#pragma once
// The countdown window of an automatic reading and the close countdown window: both only show
// the AutoReading model's texts and hand their buttons back.
#include <QDialog>

class QLabel;
class QPushButton;

namespace tv::ui {

// "Автоматическое считывание": no close box; "Отменить считывание" and "Продолжить".
class CountdownWindow : public QDialog {
    Q_OBJECT
  public:
    explicit CountdownWindow(QWidget* parent);
    void Show(const QString& text, bool otherWindowsOpen);
    QLabel* text() const { return text_; }
    QPushButton *cancelButton, *continueButton;

  signals:
    void cancelRequested();
    void continueRequested();

  protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    QLabel* text_;
    QLabel* hint_;
};

// "Выход из программы": the seconds left; "Отмена" and "Продолжить".
class CloseWindow : public QDialog {
    Q_OBJECT
  public:
    explicit CloseWindow(QWidget* parent);
    void Show(const QString& text);
    QLabel* text() const { return text_; }
    QPushButton *cancelButton, *continueButton;

  signals:
    void cancelRequested();
    void continueRequested();

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    QLabel* text_;
};

}  // namespace tv::ui
