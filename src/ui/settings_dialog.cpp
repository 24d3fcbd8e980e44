/*
 * A modal settings dialog with four tab pages whose controls mirror a SettingsDialogModel in both
 * directions. take() copies the state of the controls into the model's fields, and refresh()
 * writes the fields back into the controls and applies the model's enabling. The showing_ flag
 * makes take() return at once while refresh() is setting the controls. The password fields, the
 * show-password box, auto-update, autoread and duration each go through their own model setter. OK
 * closes the dialog only when model_.ok() agrees, and Cancel and the close box close it only when
 * model_.mayClose() agrees.
 */
#include "ui/settings_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/language_choice.h"
#include "ui/qt_convert.h"

namespace tv::ui {
namespace {

QCheckBox* Check(const QString& text) {
    return new QCheckBox(text);
}

// The group box takes over the layout, together with the widgets in it.
QGroupBox* Group(const QString& title, QLayout* layout) {
    auto* g = new QGroupBox(title);
    g->setLayout(layout);
    return g;
}

}  // namespace

// build() has to create the controls before refresh() touches them, and model_.open() comes before
// refresh() so the controls show the model as it is after opening.
SettingsDialog::SettingsDialog(window::SettingsDialogModel& model, QWidget* parent)
    : QDialog(parent), model_(model) {
    setWindowTitle(QTranslate(window::kSettingsCaption));
    setModal(true);
    build();
    model_.open();
    refresh();
    pages->setCurrentIndex(0);
}

void SettingsDialog::build() {
    pages = new QTabWidget;
    // Every tab in sight: the dialog is at least as wide as its tabs' captions, whose English
    // runs wider than the pages.
    pages->setUsesScrollButtons(false);
    pages->addTab(generalPage(), QTranslate("Общие настройки"));
    pages->addTab(automationPage(), QTranslate("Автоматизация"));
    pages->addTab(interfacePage(), QTranslate("Интерфейс"));
    pages->addTab(readingPage(), QTranslate("Считывание"));
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(CancelButtonText(), QDialogButtonBox::RejectRole);
    // accepted and rejected reach the overridden accept() and reject(), not QDialog's own.
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
    auto* main = new QVBoxLayout(this);
    main->addWidget(pages);
    main->addWidget(buttons);
    // This runs last, once every page has created the controls it connects.
    connectControls();
}

QWidget* SettingsDialog::generalPage() {
    auto* general = new QWidget;
    auto* gl = new QVBoxLayout(general);
    auto* pw = new QFormLayout;
    newPassword = new QLineEdit;
    confirmPassword = new QLineEdit;
    showPassword = Check(QTranslate("Отображать пароль"));
    pw->addRow(QTranslate("Новый пароль"), newPassword);
    pw->addRow(QTranslate("Подтверждение пароля"), confirmPassword);
    pw->addRow(showPassword);
    gl->addWidget(Group(QTranslate("Изменить пароль защиты настроек"), pw));
    auto* upd = new QVBoxLayout;
    autoUpdate = Check(QTranslate("Включить автоматическое обновление"));
    upd->addWidget(autoUpdate);
    gl->addWidget(Group(QTranslate("Автоматическое обновление"), upd));
    auto* lang = new QVBoxLayout;
    language = new QComboBox;
    // Index 0 is the system's language, followed by kLanguageNames in order, so the name at
    // kLanguageNames[n] sits at index n + 1.
    language->addItem(QTranslate(window::kLanguageOfTheSystem));
    for (const char* name : core::kLanguageNames) language->addItem(Q(name));
    language->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    languageNote = new QLabel(QTranslate(window::kLanguageNote));
    languageNote->setWordWrap(true);
    lang->addWidget(language, 0, Qt::AlignLeft);
    lang->addWidget(languageNote);
    gl->addWidget(Group(QTranslate(window::kLanguageCaption), lang));
    gl->addStretch();
    return general;
}

QWidget* SettingsDialog::automationPage() {
    auto* automat = new QWidget;
    auto* al = new QVBoxLayout(automat);
    auto* run = new QVBoxLayout;
    autostart = Check(QTranslate("Запускать при старте ОС"));
    autoclose = Check(QTranslate("Закрывать после считывания"));
    run->addWidget(autostart);
    run->addWidget(autoclose);
    al->addWidget(Group(QTranslate("Запуск и остановка приложения"), run));
    auto* rd = new QFormLayout;
    autoread = Check(QTranslate("Включить автоматическое считывание"));
    rd->addRow(autoread);
    cycle = new QComboBox;
    cycle->addItems({QTranslate("Ежедневно"), QTranslate("Еженедельно"), QTranslate("Ежемесячно")});
    rd->addRow(QTranslate("Цикличность"), cycle);
    day = new QComboBox;
    // Indices 0–30 hold days 1–31, so day 15 is dayIndex 14.
    for (int d = 1; d <= 31; ++d) day->addItem(QString::number(d));
    rd->addRow(QTranslate("День месяца"), day);
    week = new QComboBox;
    // Monday is index 0 and Sunday is index 6.
    week->addItems({QTranslate("Понедельник"), QTranslate("Вторник"), QTranslate("Среда"),
                    QTranslate("Четверг"), QTranslate("Пятница"), QTranslate("Суббота"),
                    QTranslate("Воскресенье")});
    rd->addRow(QTranslate("День недели"), week);
    time = new QLineEdit;
    time->setInputMask(QStringLiteral("99:99"));
    rd->addRow(QTranslate("Время"), time);
    scheduler = new QCheckBox(QTranslate(window::kSchedulerLabel));
    rd->addRow(scheduler);
    al->addWidget(Group(QTranslate("Автоматическое считывание данных"), rd));
    al->addStretch();
    return automat;
}

QWidget* SettingsDialog::interfacePage() {
    auto* face = new QWidget;
    auto* fl = new QVBoxLayout(face);
    auto* tray = new QVBoxLayout;
    useTray = Check(QTranslate("Использовать трей"));
    minOnStart = Check(QTranslate("Помещать в трей при запуске"));
    showBaloon = Check(QTranslate("Показывать уведомления"));
    duration = new QLineEdit;
    // Two characters at most; the model's editDuration decides what the text becomes.
    duration->setMaxLength(2);
    duration->setMaximumWidth(40);
    auto* dl = new QHBoxLayout;
    dl->addWidget(new QLabel(QTranslate("Продолжительность")));
    dl->addWidget(duration);
    // The unit of seconds, as a pattern of its own: the catalogue keeps it apart from the "с"
    // ("from") of the period.
    dl->addWidget(new QLabel(Q(core::TranslateIn("seconds", "с"))));
    dl->addStretch();
    tray->addWidget(useTray);
    tray->addWidget(minOnStart);
    tray->addWidget(showBaloon);
    tray->addLayout(dl);
    fl->addWidget(Group(QTranslate("Трей"), tray));
    fl->addStretch();
    return face;
}

QWidget* SettingsDialog::readingPage() {
    auto* page = new QWidget;
    auto* rl = new QVBoxLayout(page);
    auto* search = new QFormLayout;
    searchTries = new QComboBox;
    // Indices 0–4 hold 1–5 tries.
    for (int n = 1; n <= 5; ++n) searchTries->addItem(QString::number(n));
    search->addRow(QTranslate("Количество попыток для объекта"), searchTries);
    rl->addWidget(Group(QTranslate("Поиск"), search));
    rl->addStretch();
    return page;
}

void SettingsDialog::connectControls() {
    // Password edits go straight to the model without a refresh on each keystroke.
    connect(newPassword, &QLineEdit::textEdited, this,
            [this](const QString& t) { model_.setNewPassword(t.toStdString()); });
    connect(confirmPassword, &QLineEdit::textEdited, this,
            [this](const QString& t) { model_.setConfirmPassword(t.toStdString()); });
    // A refresh is needed so that the echo mode of both password fields follows the box.
    connect(showPassword, &QCheckBox::clicked, this, [this](bool on) {
        model_.setShowPassword(on);
        refresh();
    });
    connect(autoUpdate, &QCheckBox::clicked, this, [this](bool on) { model_.setAutoUpdate(on); });
    // take() runs first so the model holds every other control's current state before setAutoread,
    // and the refresh afterwards shows the enabling that follows from it.
    connect(autoread, &QCheckBox::clicked, this, [this](bool on) {
        take();
        model_.setAutoread(on);
        refresh();
    });
    // The model may rewrite the text, refresh() shows its version, and selecting all lets the next
    // keystroke replace the value.
    connect(duration, &QLineEdit::textEdited, this, [this](const QString& t) {
        model_.editDuration(t.toStdString());
        refresh();
        duration->selectAll();
    });
    for (QCheckBox* c : {autostart, autoclose, scheduler, useTray, minOnStart, showBaloon})
        connect(c, &QCheckBox::clicked, this, [this] {
            take();
            refresh();
        });
    // activated fires only on a user's choice, never on the setCurrentIndex calls in refresh(), so
    // refresh() does not loop back into take().
    for (QComboBox* c : {cycle, day, week, searchTries, language})
        connect(c, &QComboBox::activated, this, [this] {
            take();
            refresh();
        });
    // Only take(): the typed time reaches the model, but no refresh runs while the field is being
    // edited.
    connect(time, &QLineEdit::textEdited, this, [this] { take(); });
}

// Starting from model_.fields() keeps the values no control is copied into here, such as the
// passwords, show-password and auto-update.
void SettingsDialog::take() {
    if (showing_) return;
    window::SettingsFields f = model_.fields();
    f.autostart = autostart->isChecked();
    f.autoclose = autoclose->isChecked();
    f.autoread = autoread->isChecked();
    f.cycle = cycle->currentIndex();
    f.dayIndex = day->currentIndex();
    f.weekIndex = week->currentIndex();
    f.timeText = time->text().toStdString();
    f.useScheduler = scheduler->isChecked();
    f.useTray = useTray->isChecked();
    f.minOnStart = minOnStart->isChecked();
    f.showBaloon = showBaloon->isChecked();
    f.durationText = duration->text().toStdString();
    f.searchTryIndex = searchTries->currentIndex();
    f.languageIndex = language->currentIndex();
    model_.setFields(f);
}

void SettingsDialog::refresh() {
    showing_ = true;
    const window::SettingsFields& f = model_.fields();
    const QLineEdit::EchoMode echo = f.showPassword ? QLineEdit::Normal : QLineEdit::Password;
    newPassword->setEchoMode(echo);
    confirmPassword->setEchoMode(echo);
    // setText is called only when the text differs, because setting it moves the cursor to the end
    // of a field the user may be typing in.
    if (newPassword->text().toStdString() != f.newPassword) newPassword->setText(Q(f.newPassword));
    if (confirmPassword->text().toStdString() != f.confirmPassword)
        confirmPassword->setText(Q(f.confirmPassword));
    showPassword->setChecked(f.showPassword);
    autoUpdate->setChecked(f.autoUpdate);
    autostart->setChecked(f.autostart);
    autoclose->setChecked(f.autoclose);
    autoread->setChecked(f.autoread);
    cycle->setCurrentIndex(f.cycle);
    day->setCurrentIndex(f.dayIndex);
    week->setCurrentIndex(f.weekIndex);
    if (time->text().toStdString() != f.timeText) time->setText(Q(f.timeText));
    scheduler->setChecked(f.useScheduler);
    useTray->setChecked(f.useTray);
    minOnStart->setChecked(f.minOnStart);
    showBaloon->setChecked(f.showBaloon);
    if (duration->text().toStdString() != f.durationText) duration->setText(Q(f.durationText));
    searchTries->setCurrentIndex(f.searchTryIndex);
    language->setCurrentIndex(f.languageIndex);
    // The note is visible only while the model says the chosen language takes effect at the next
    // start.
    languageNote->setVisible(model_.languageChangesAtNextStart());
    const window::SettingsEnabling e = model_.enabling();
    cycle->setEnabled(e.cycle);
    day->setEnabled(e.day);
    week->setEnabled(e.week);
    time->setEnabled(e.time);
    scheduler->setEnabled(e.scheduler);
    minOnStart->setEnabled(e.minOnStart);
    showBaloon->setEnabled(e.showBaloon);
    duration->setEnabled(e.duration);
    showing_ = false;
}

void SettingsDialog::accept() {
    take();
    // refresh() runs whether or not ok() succeeded, so the controls show whatever ok() left in the
    // model; on failure the dialog stays open.
    const bool done = model_.ok();
    refresh();
    if (!done) return;
    QDialog::accept();
}

void SettingsDialog::reject() {
    // When mayClose() refuses, the dialog stays open.
    if (model_.mayClose()) QDialog::reject();
}

void SettingsDialog::closeEvent(QCloseEvent* e) {
    // The close box goes the way of "Отмена".
    e->ignore();
    // reject() hides the dialog itself when mayClose() allows it; otherwise the ignored event
    // leaves the window open.
    reject();
}

}  // namespace tv::ui
