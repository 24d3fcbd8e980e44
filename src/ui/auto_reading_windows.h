#pragma once
// The countdown window of an automatic reading and the close countdown window: both only show
// the AutoReading model's texts and hand their buttons back.
#include <QDialog>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tv::ui {

// A countdown's text over two buttons: the first cancels it, "Продолжить" only hides the window.
class CountdownDialog : public QDialog {
    Q_OBJECT
  public:
    CountdownDialog(QWidget* parent, const QString& caption, const QString& cancelText);
    QLabel* text() const { return text_; }
    QPushButton *cancelButton, *continueButton;

  signals:
    void cancelRequested();
    void continueRequested();

  protected:
    // The text wrapped within the screen; where its lines are more than the screen holds, the
    // last paragraph (the countdown itself) stays and the lines above it are cut short.
    void setText(const QString& text);
    QVBoxLayout* layout_;

  private:
    QLabel* text_;
};

// "Автоматическое считывание": no close box.
class CountdownWindow : public CountdownDialog {
    Q_OBJECT
  public:
    explicit CountdownWindow(QWidget* parent);
    void showText(const QString& text, bool otherWindowsOpen);

  protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    QLabel* hint_;
};

// "Выход из программы": the seconds left.
class CloseWindow : public CountdownDialog {
    Q_OBJECT
  public:
    explicit CloseWindow(QWidget* parent);
    void showText(const QString& text);

  protected:
    void closeEvent(QCloseEvent* e) override;
};

}  // namespace tv::ui
