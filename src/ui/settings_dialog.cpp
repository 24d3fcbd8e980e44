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

#include "ui/qt_convert.h"

namespace tv::ui {
namespace {

QCheckBox* Check(const char* text) {
    return new QCheckBox(QString::fromUtf8(text));
}

QGroupBox* Group(const char* title, QLayout* layout) {
    auto* g = new QGroupBox(QString::fromUtf8(title));
    g->setLayout(layout);
    return g;
}

}  // namespace

SettingsDialog::SettingsDialog(window::SettingsDialogModel& model, QWidget* parent)
    : QDialog(parent), model_(model) {
    setWindowTitle(Q(window::kSettingsCaption));
    setModal(true);
    build();
    model_.open();
    refresh();
    pages->setCurrentIndex(0);
}

void SettingsDialog::build() {
    pages = new QTabWidget;
    pages->addTab(generalPage(), QStringLiteral("Общие настройки"));
    pages->addTab(automationPage(), QStringLiteral("Автоматизация"));
    pages->addTab(interfacePage(), QStringLiteral("Интерфейс"));
    pages->addTab(readingPage(), QStringLiteral("Считывание"));
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
    auto* main = new QVBoxLayout(this);
    main->addWidget(pages);
    main->addWidget(buttons);
    connectControls();
}

QWidget* SettingsDialog::generalPage() {
    auto* general = new QWidget;
    auto* gl = new QVBoxLayout(general);
    auto* pw = new QFormLayout;
    newPassword = new QLineEdit;
    confirmPassword = new QLineEdit;
    showPassword = Check("Отображать пароль");
    pw->addRow(QStringLiteral("Новый пароль"), newPassword);
    pw->addRow(QStringLiteral("Подтверждение пароля"), confirmPassword);
    pw->addRow(showPassword);
    gl->addWidget(Group("Изменить пароль защиты настроек", pw));
    auto* upd = new QVBoxLayout;
    autoUpdate = Check("Включить автоматическое обновление");
    upd->addWidget(autoUpdate);
    gl->addWidget(Group("Автоматическое обновление", upd));
    gl->addStretch();
    return general;
}

QWidget* SettingsDialog::automationPage() {
    auto* automat = new QWidget;
    auto* al = new QVBoxLayout(automat);
    auto* run = new QVBoxLayout;
    autostart = Check("Запускать при старте ОС");
    autoclose = Check("Закрывать после считывания");
    run->addWidget(autostart);
    run->addWidget(autoclose);
    al->addWidget(Group("Запуск и остановка приложения", run));
    auto* rd = new QFormLayout;
    autoread = Check("Включить автоматическое считывание");
    rd->addRow(autoread);
    cycle = new QComboBox;
    cycle->addItems(
        {QStringLiteral("Ежедневно"), QStringLiteral("Еженедельно"), QStringLiteral("Ежемесячно")});
    rd->addRow(QStringLiteral("Цикличность"), cycle);
    day = new QComboBox;
    for (int d = 1; d <= 31; ++d) day->addItem(QString::number(d));
    rd->addRow(QStringLiteral("День месяца"), day);
    week = new QComboBox;
    week->addItems({QStringLiteral("Понедельник"), QStringLiteral("Вторник"),
                    QStringLiteral("Среда"), QStringLiteral("Четверг"), QStringLiteral("Пятница"),
                    QStringLiteral("Суббота"), QStringLiteral("Воскресенье")});
    rd->addRow(QStringLiteral("День недели"), week);
    time = new QLineEdit;
    time->setInputMask(QStringLiteral("99:99"));
    rd->addRow(QStringLiteral("Время"), time);
    scheduler = new QCheckBox(Q(window::kSchedulerLabel));
    rd->addRow(scheduler);
    al->addWidget(Group("Автоматическое считывание данных", rd));
    al->addStretch();
    return automat;
}

QWidget* SettingsDialog::interfacePage() {
    auto* face = new QWidget;
    auto* fl = new QVBoxLayout(face);
    auto* tray = new QVBoxLayout;
    useTray = Check("Использовать трей");
    minOnStart = Check("Помещать в трей при запуске");
    showBaloon = Check("Показывать уведомления");
    duration = new QLineEdit;
    duration->setMaxLength(2);
    duration->setMaximumWidth(40);
    auto* dl = new QHBoxLayout;
    dl->addWidget(new QLabel(QStringLiteral("Продолжительность")));
    dl->addWidget(duration);
    dl->addWidget(new QLabel(QStringLiteral("с")));
    dl->addStretch();
    tray->addWidget(useTray);
    tray->addWidget(minOnStart);
    tray->addWidget(showBaloon);
    tray->addLayout(dl);
    fl->addWidget(Group("Трей", tray));
    fl->addStretch();
    return face;
}

QWidget* SettingsDialog::readingPage() {
    auto* page = new QWidget;
    auto* rl = new QVBoxLayout(page);
    auto* search = new QFormLayout;
    searchTries = new QComboBox;
    for (int n = 1; n <= 5; ++n) searchTries->addItem(QString::number(n));
    search->addRow(QStringLiteral("Количество попыток для объекта"), searchTries);
    rl->addWidget(Group("Поиск", search));
    rl->addStretch();
    return page;
}

void SettingsDialog::connectControls() {
    connect(newPassword, &QLineEdit::textEdited, this,
            [this](const QString& t) { model_.setNewPassword(t.toStdString()); });
    connect(confirmPassword, &QLineEdit::textEdited, this,
            [this](const QString& t) { model_.setConfirmPassword(t.toStdString()); });
    connect(showPassword, &QCheckBox::clicked, this, [this](bool on) {
        model_.setShowPassword(on);
        refresh();
    });
    connect(autoUpdate, &QCheckBox::clicked, this, [this](bool on) { model_.setAutoUpdate(on); });
    connect(autoread, &QCheckBox::clicked, this, [this](bool on) {
        take();
        model_.setAutoread(on);
        refresh();
    });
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
    for (QComboBox* c : {cycle, day, week, searchTries})
        connect(c, &QComboBox::activated, this, [this] {
            take();
            refresh();
        });
    connect(time, &QLineEdit::textEdited, this, [this] { take(); });
}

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
    model_.setFields(f);
}

void SettingsDialog::refresh() {
    showing_ = true;
    const window::SettingsFields& f = model_.fields();
    const QLineEdit::EchoMode echo = f.showPassword ? QLineEdit::Normal : QLineEdit::Password;
    newPassword->setEchoMode(echo);
    confirmPassword->setEchoMode(echo);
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
    const bool done = model_.ok();
    refresh();
    if (!done) return;
    QDialog::accept();
}

void SettingsDialog::reject() {
    if (model_.mayClose()) QDialog::reject();
}

void SettingsDialog::closeEvent(QCloseEvent* e) {
    // The close box goes the way of "Отмена".
    e->ignore();
    reject();
}

}  // namespace tv::ui
