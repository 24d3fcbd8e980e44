/*
 * Two modal dialogs over window models. UpdateDialog registers its refresh() as the model's change
 * callback and clears it in the destructor. Each refresh rebuilds the view from model_.view(), and
 * the dialog closes itself once the view asks for it, saving the auto-update box first.
 * ReaderDialog runs the firmware transfer on the window's thread and pumps non-input events so the
 * progress bar keeps being painted.
 */
#include "ui/update_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "ui/dialog_place.h"
#include "ui/file_dialog.h"
#include "ui/qt_convert.h"

namespace tv::ui {

UpdateDialog::UpdateDialog(window::UpdateWindowModel& model, core::SettingsFile& settings,
                           std::function<void()> restartNow, QWidget* parent)
    : QDialog(parent), model_(model), settings_(settings), restartNow_(std::move(restartNow)) {
    setWindowTitle(QTranslate(window::kUpdateWindowCaption));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    heading = new QLabel(this);
    text = new QTextEdit(this);
    text->setReadOnly(true);
    bar = new QProgressBar(this);
    bar->setTextVisible(false);
    autoUpdate = new QCheckBox(QTranslate(window::kAutoUpdateText), this);
    autoUpdate->setChecked(model_.autoUpdate());
    updateButton = new QPushButton(QTranslate(window::kUpdateButtonText), this);
    cancelButton = new QPushButton(CancelButtonText(), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(autoUpdate);
    buttons->addStretch();
    buttons->addWidget(updateButton);
    buttons->addWidget(cancelButton);
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addWidget(bar);
    layout->addLayout(buttons);
    resize(480, 320);
    KeepDialogPlace(*this, &settings_, window::places::kUpdateWindow);
    // toggled also fires on programmatic changes, so every change of the box reaches the model.
    connect(autoUpdate, &QCheckBox::toggled, this, [this](bool on) { model_.setAutoUpdate(on); });
    connect(updateButton, &QPushButton::clicked, this, [this] { model_.pressUpdate(restartNow_); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { reject(); });
    // The model calls refresh() whenever it changes; the destructor clears this callback so a
    // destroyed dialog is never called.
    model_.setChanged([this] { refresh(); });
    refresh();
}

UpdateDialog::~UpdateDialog() {
    model_.setChanged({});
}

void UpdateDialog::refresh() {
    const window::UpdateView& v = model_.view();
    heading->setText(Q(v.heading));
    QString html;
    // Each line is HTML-escaped, so characters such as < and & show literally; bold lines are set
    // bold in 10 pt.
    if (!v.progressLine.empty()) html += Q(v.progressLine).toHtmlEscaped() + "<br>";
    for (const auto& line : v.lines) {
        const QString t = Q(line.text).toHtmlEscaped();
        html += line.bold ? "<span style=\"font-size:10pt; font-weight:bold\">" + t + "</span><br>"
                          : t + "<br>";
    }
    text->setHtml(html);
    if (v.marquee)
        bar->setRange(0, 0);
    else {
        bar->setRange(0, 100);
        bar->setValue(v.progress);
    }
    updateButton->setEnabled(v.updateEnabled);
    // Cancel stays enabled until the check is done, even when the view says it is disabled.
    cancelButton->setEnabled(v.cancelEnabled || !v.checkDone);
    cancelButton->setText(Q(v.cancelCaption));
    // closing_ makes sure the setting is written and the dialog closed only once, however many
    // refreshes follow.
    if (v.closeRequested && !closing_) {
        closing_ = true;
        settings_.write(core::keys::kAutoUpdate, autoUpdate->isChecked());
        // QDialog::reject is called directly, because the override would only call pressCancel
        // again.
        QDialog::reject();
    }
}

void UpdateDialog::reject() {
    // The close box and "Отмена"/"Выход": whatever runs ends, nothing is kept.
    if (!closing_) model_.pressCancel();
}

ReaderDialog::ReaderDialog(window::ReaderWindowModel& model, std::function<QString()> chooseFile,
                           QWidget* parent)
    : QDialog(parent), model_(model), chooseFile_(std::move(chooseFile)) {
    setWindowTitle(QTranslate(window::kReaderWindowCaption));
    setModal(true);
    // Without a chooser given, a file dialog with the firmware filter is used.
    if (!chooseFile_)
        chooseFile_ = [this] {
            return ChooseFileToOpen(this, QString(), QString(),
                                    QTranslate(window::kFirmwareFilter));
        };
    auto* layout = new QVBoxLayout(this);
    auto* reader = new QGroupBox(QTranslate("Радиосчитыватель"), this);
    auto* form = new QFormLayout(reader);
    serial = new QLabel(reader);
    version = new QLabel(reader);
    form->addRow(QTranslate("Серийный номер:"), serial);
    form->addRow(QTranslate("Текущая версия прошивки:"), version);
    auto* firmware = new QGroupBox(QTranslate("Обновление прошивки радиосчитывателя"), this);
    auto* f = new QVBoxLayout(firmware);
    auto* row = new QHBoxLayout;
    path = new QLineEdit(firmware);
    browseButton = new QPushButton(QTranslate("Обзор файлов"), firmware);
    row->addWidget(path);
    row->addWidget(browseButton);
    fileVersion = new QLabel(firmware);
    updateButton = new QPushButton(QTranslate("Обновить"), firmware);
    bar = new QProgressBar(firmware);
    bar->setRange(0, 100);
    f->addLayout(row);
    f->addWidget(fileVersion);
    f->addWidget(updateButton);
    f->addWidget(bar);
    layout->addWidget(reader);
    layout->addWidget(firmware);
    connect(browseButton, &QPushButton::clicked, this, [this] {
        const QString chosen = chooseFile_();
        // An empty result means nothing was chosen, and the path is left as it was; otherwise
        // setText also triggers the textChanged handler below.
        if (chosen.isEmpty()) return;
        path->setText(chosen);
        model_.chooseFile(chosen.toStdString());
        refresh();
    });
    connect(updateButton, &QPushButton::clicked, this, [this] {
        model_.setFilePath(path->text().toStdString());
        // The transfer runs here, on the window's thread; the bar is painted as it moves.
        setEnabled(false);
        // pressUpdate returns only when the transfer ends; while it runs, the dialog is disabled,
        // and processEvents skips user input so that only painting and other events run.
        model_.pressUpdate([this](int percent) {
            bar->setValue(percent);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        setEnabled(true);
        refresh();
    });
    // This handler also fires when the browse handler sets the path, not only when the user types.
    connect(path, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_.setFilePath(text.toStdString());
        refresh();
    });
    refresh();
}

void ReaderDialog::refresh() {
    serial->setText(Q(model_.serialText()));
    version->setText(Q(model_.versionText()));
    fileVersion->setText(Q(model_.fileVersionText()));
    updateButton->setEnabled(model_.updateEnabled());
}

}  // namespace tv::ui
