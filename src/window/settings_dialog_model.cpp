/*
 * Stands between the settings dialog and core::Settings: open copies the settings and two file
 * values into fields_, the setters edit fields_ alone, and ok checks and applies them. Showing the
 * password and auto-update are written to the settings file the moment they change; the language
 * is written on OK and takes effect at the next start. ok keeps a fixed order: the time and
 * password check, autostart, balloon duration, plain controls, scheduler task, saving the
 * settings, the host notice, the language and the admin password. passwordEdited_ makes mayClose
 * ask only after a password field was touched.
 */
#include "window/settings_dialog_model.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include <fmt/format.h>

#include "core/datetime.h"
#include "core/journal.h"
#include "core/language_choice.h"
#include "core/translation.h"
#include "store/main_db.h"

namespace tv::window {
namespace {

using core::PromptIcon;
namespace keys = core::keys;

// Kept untranslated and translated where shown, like the texts Fail receives.
constexpr const char* kAttention = core::TranslateLater("Внимание");
constexpr const char* kError = core::TranslateLater("Ошибка");

// The journal keeps the text as it comes, the box shows it in the user's language.
void Fail(core::Prompt& prompt, const std::string& text) {
    core::AddJournalEntry(core::kJournalError, text);
    prompt.message(PromptIcon::kError, core::Translate(kError), core::Translate(text));
}

// The language of a choice of "Язык"; nullopt for the system's.
std::optional<core::Language> ChosenLanguage(int index) {
    // Index 0 is the system's language and index i the language i - 1; an index past the known
    // codes also gives the system's. With three codes, 3 gives language 2 and 4 gives nullopt.
    if (index <= 0 || index > static_cast<int>(core::kLanguageCodes.size())) return std::nullopt;
    return static_cast<core::Language>(index - 1);
}

}  // namespace

int CorrectedDuration(const std::string& text, bool* wasNumber) {
    int v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be an int: "7" is one, "7s" and "" are not.
    const bool number = !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size();
    if (wasNumber) *wasNumber = number;
    // A non-number gives 5 and a number is clamped to 1..20: "25" gives 20, "-3" gives 1.
    if (!number) return 5;
    return std::clamp(v, 1, 20);
}

SettingsDialogModel::SettingsDialogModel(core::SettingsFile& file, core::Settings& settings,
                                         std::filesystem::path mainDatabase, core::Prompt& prompt,
                                         platform::SystemAutomation& automation,
                                         SettingsDialogHost& host)
    : file_(file),
      settings_(settings),
      mainDatabase_(std::move(mainDatabase)),
      prompt_(prompt),
      automation_(automation),
      host_(host) {}

void SettingsDialogModel::open() {
    const core::Settings& s = settings_;
    SettingsFields f;
    f.showPassword = file_.read(keys::kPasswordShow);
    f.autoUpdate = file_.read(keys::kAutoUpdate);
    f.autostart = s.autostart;
    f.autoclose = s.autoclose;
    f.autoread = s.autoread;
    f.cycle = s.cycle;
    // A stored value out of range leaves its drop-down at -1, nothing selected; in range, day 1 is
    // index 0.
    f.dayIndex = s.day >= 1 && s.day <= 31 ? s.day - 1 : -1;
    f.weekIndex = s.ofWeek >= 1 && s.ofWeek <= 7 ? s.ofWeek - 1 : -1;
    // The first five characters of the formatted time make the cell's text, the "HH:MM" form
    // checkedTime expects.
    f.timeText = core::FormatTimeOfDay(s.time).substr(0, 5);
    // The scheduler box shows as on only when reading is automatic too.
    f.useScheduler = s.autoread && s.useWinShedule;
    f.useTray = s.useTray;
    f.minOnStart = s.minOnStart;
    f.showBaloon = s.showBaloon;
    f.durationText = std::to_string(s.baloonTimeOut);
    // The stored number of tries is clamped to 1..5, giving index 0..4.
    f.searchTryIndex = std::clamp<int>(s.searchTryNum, 1, 5) - 1;
    // Without a stored language the index keeps its SettingsFields value.
    if (const auto language = core::LanguageSetting(file_))
        f.languageIndex = static_cast<int>(*language) + 1;
    fields_ = f;
    passwordEdited_ = false;
}

bool SettingsDialogModel::languageChangesAtNextStart() const {
    // The language the program would pick at start with this choice and the current environment,
    // compared with the one running now.
    const core::Language next = core::ProgramLanguage(
        ChosenLanguage(fields_.languageIndex), [](const char* name) { return std::getenv(name); });
    return next != core::CurrentLanguage();
}

SettingsEnabling SettingsDialogModel::enabling() const {
    SettingsEnabling e;
    const SettingsFields& f = fields_;
    e.cycle = e.scheduler = f.autoread;
    e.time = f.autoread;
    // Cycle 1 enables the weekday and 2 the day of month; all schedule controls need autoread, the
    // tray options need the tray, and the duration also needs the balloon.
    e.week = f.autoread && f.cycle == 1;
    e.day = f.autoread && f.cycle == 2;
    e.minOnStart = e.showBaloon = f.useTray;
    e.duration = f.useTray && f.showBaloon;
    return e;
}

void SettingsDialogModel::setNewPassword(std::string text) {
    fields_.newPassword = std::move(text);
    passwordEdited_ = true;
}

void SettingsDialogModel::setConfirmPassword(std::string text) {
    fields_.confirmPassword = std::move(text);
    passwordEdited_ = true;
}

void SettingsDialogModel::setShowPassword(bool on) {
    fields_.showPassword = on;
    // Written to the file at once, not on OK; setFields keeps this field out of its copy.
    file_.write(keys::kPasswordShow, on);
}

void SettingsDialogModel::setAutoUpdate(bool on) {
    fields_.autoUpdate = on;
    file_.write(keys::kAutoUpdate, on);
    host_.autoUpdateChanged(on);
}

void SettingsDialogModel::setAutoread(bool on) {
    fields_.autoread = on;
    // Turning autoread off also clears the scheduler box; turning it on does not set it back.
    if (!on) fields_.useScheduler = false;
}

void SettingsDialogModel::editDuration(const std::string& text) {
    // The text is replaced at once by the corrected number, e.g. "abc" becomes "5".
    fields_.durationText = std::to_string(CorrectedDuration(text));
}

void SettingsDialogModel::setFields(const SettingsFields& f) {
    // The password fields and the immediate effects have operations of their own.
    SettingsFields next = f;
    next.newPassword = fields_.newPassword;
    next.confirmPassword = fields_.confirmPassword;
    next.showPassword = fields_.showPassword;
    next.autoUpdate = fields_.autoUpdate;
    fields_ = next;
    if (!fields_.autoread) fields_.useScheduler = false;
}

bool SettingsDialogModel::ok() {
    // Nothing is applied unless the passwords match and the time parses.
    const std::optional<double> time = checkedTime();
    if (!time) return false;
    // The settings before this OK, for the scheduler comparison and the rollback in saveSettings.
    const core::Settings before = settings_;
    applyAutostart();
    applyDuration();
    applyControls(*time);
    const bool taskChanged = applySchedulerTask(before);
    saveSettings(before, taskChanged);
    host_.scheduleChanged();
    saveLanguage();
    // The password comes last: when it fails, the other settings are already applied and saved, ok
    // returns false and passwordEdited_ stays set, so mayClose still asks.
    if (!changePassword()) return false;
    passwordEdited_ = false;
    return true;
}

std::optional<double> SettingsDialogModel::checkedTime() {
    const SettingsFields& f = fields_;
    // Mismatched passwords are reported first, and the time is then not checked.
    if (f.newPassword != f.confirmPassword) {
        prompt_.message(PromptIcon::kWarning, core::Translate(kAttention),
                        core::Translate("Пароли не совпадают"));
        return std::nullopt;
    }
    // Only "HH:MM" with the colon at index 2 is parsed, with seconds ":00": "07:30" passes, "7:30"
    // is refused by its length.
    const bool timeShaped = f.timeText.size() == 5 && f.timeText[2] == ':';
    const auto time = timeShaped ? core::ParseTimeOfDay(f.timeText + ":00") : std::nullopt;
    if (!time)
        prompt_.message(PromptIcon::kWarning, core::Translate(kAttention),
                        core::Translate("Неверный формат времени"));
    return time;
}

void SettingsDialogModel::applyAutostart() {
    SettingsFields& f = fields_;
    core::Settings& s = settings_;
    // Only a changed box is applied; after a failure the field goes back to the stored value, so
    // the box shows the real state.
    if (f.autostart == s.autostart) return;
    if (automation_.setAutostart(f.autostart))
        s.autostart = f.autostart;
    else
        Fail(prompt_,
             f.autostart ? core::TranslateLater("Ошибка 468. Ошибка при добавлении в автозагрузку")
                         : core::TranslateLater("Ошибка 469. Ошибка при удалении из автозагрузки"));
    f.autostart = s.autostart;
}

void SettingsDialogModel::applyDuration() {
    bool number = true;
    const int duration = CorrectedDuration(fields_.durationText, &number);
    // Only a non-number is reported; a number out of range is clamped silently, and 1..20 fits the
    // uint8_t.
    if (!number)
        prompt_.message(PromptIcon::kError, core::Translate(kError),
                        core::Translate("Ошибка 470. Неверное значение поля ''Продолжительность''. "
                                        "Установлено значение по умолчанию"));
    fields_.durationText = std::to_string(duration);
    settings_.baloonTimeOut = static_cast<uint8_t>(duration);
}

void SettingsDialogModel::applyControls(double time) {
    const SettingsFields& f = fields_;
    core::Settings& s = settings_;
    s.autoclose = f.autoclose;
    s.autoread = f.autoread;
    // The indices go back to 1-based values, with -1 or out of range storing 0; the cycle is
    // clamped to 0..2.
    s.cycle = static_cast<uint8_t>(std::clamp(f.cycle, 0, 2));
    s.day = static_cast<uint8_t>(f.dayIndex >= 0 && f.dayIndex <= 30 ? f.dayIndex + 1 : 0);
    s.ofWeek = static_cast<uint8_t>(f.weekIndex >= 0 && f.weekIndex <= 6 ? f.weekIndex + 1 : 0);
    s.time = time;
    s.useTray = f.useTray;
    s.minOnStart = f.minOnStart;
    s.showBaloon = f.showBaloon;
    s.searchTryNum = static_cast<uint8_t>(std::clamp(f.searchTryIndex, 0, 4) + 1);
}

bool SettingsDialogModel::applySchedulerTask(const core::Settings& before) {
    SettingsFields& f = fields_;
    core::Settings& s = settings_;
    // The task is made from the whole schedule, so a changed day or cycle makes it anew as well.
    const bool timesChanged = before.time != s.time || before.cycle != s.cycle ||
                              before.day != s.day || before.ofWeek != s.ofWeek;
    // The task changes when the box flips, or while it stays on and any part of the schedule
    // changed; a box kept off never touches the crontab.
    const bool taskChanges =
        f.useScheduler != before.useWinShedule || (f.useScheduler && timesChanged);
    if (!taskChanges) return false;
    if (f.useScheduler) host_.stopScheduler();
    // A task being added that cannot be is said as such, whichever step failed, with the check
    // box it takes off.
    const auto notAdded = [&](const platform::SchedulerOutcome& outcome) {
        Fail(prompt_, core::TranslateFormat(
                          "{}\nЧтение по расписанию не включено: флажок «{}» снят.",
                          platform::SchedulerFailureText(platform::SchedulerStep::kAdd, outcome),
                          core::Translate(kSchedulerLabel)));
    };
    // The old task is always deleted first. When that fails, a box just turned on is reported as
    // not added, otherwise as a failed delete, and in both cases useWinShedule keeps its earlier
    // value.
    if (const int rc = automation_.deleteSchedulerTask(); rc != 0) {
        if (f.useScheduler && !before.useWinShedule)
            notAdded({rc, {}});
        else
            Fail(prompt_,
                 platform::SchedulerFailureText(platform::SchedulerStep::kDelete, {rc, {}}));
    } else if (!f.useScheduler) {
        // Deleted and turned off: the option goes off.
        s.useWinShedule = false;
    } else if (const platform::SchedulerOutcome add = automation_.addSchedulerTask(s); !add.ok()) {
        notAdded(add);
        // The old task went with the delete: the option is off, as the crontab is.
        s.useWinShedule = false;
    } else {
        s.useWinShedule = true;
    }
    // The box follows what was achieved, so a box turned on with a failed add ends unchecked; true
    // is returned whenever the task was touched, failed or not.
    f.useScheduler = s.useWinShedule;
    return true;
}

void SettingsDialogModel::saveSettings(const core::Settings& before, bool taskChanged) {
    core::Settings& s = settings_;
    if (core::SaveSettings(file_, s)) return;
    core::AddJournalEntry(core::kJournalError, "Не удалось сохранить настройки");
    prompt_.message(PromptIcon::kError, core::Translate(kError),
                    core::WithFileError(core::TranslateFormat("Невозможно сохранить настройки в {}",
                                                              file_.path().string()),
                                        file_.writeError()));
    // The crontab keeps the task that the settings on disk describe.
    if (const int rc = taskChanged ? automation_.restoreSchedulerTask() : 0; rc != 0) {
        // With the task changed, the old one is put back: when that fails only the journal learns
        // of it and useWinShedule keeps the new value; when it works, the option returns to its
        // value before OK.
        core::AddJournalEntry(
            core::kJournalError,
            platform::SchedulerFailureText(platform::SchedulerStep::kRestore, {rc, {}}));
    } else if (taskChanged) {
        s.useWinShedule = before.useWinShedule;
        fields_.useScheduler = s.useWinShedule;
    }
}

void SettingsDialogModel::saveLanguage() {
    // Read at the next start; an unknown stored value stays until another is chosen.
    const auto language = ChosenLanguage(fields_.languageIndex);
    // Written only when it differs from the stored value; the system's language is stored as an
    // empty code, and a failed write only goes to the journal.
    if (language != core::LanguageSetting(file_) &&
        !file_.write(core::keys::kLanguage, language ? core::LanguageCode(*language) : ""))
        core::AddJournalEntry(core::kJournalError, "Не удалось сохранить настройки");
}

bool SettingsDialogModel::changePassword() {
    // Called on every OK; the last argument tells whether a new password was typed at all.
    const store::PasswordChangeResult rc = store::ChangeAdminPassword(
        mainDatabase_, fields_.newPassword, !fields_.newPassword.empty());
    // A database failure and any other non-OK result have messages of their own, and both stop ok
    // with false.
    if (rc == store::PasswordChangeResult::kDatabaseFailed) {
        Fail(prompt_, core::TranslateLater("Ошибка SQL. Пароль не изменен. Код ошибки: 101"));
        return false;
    }
    if (rc != store::PasswordChangeResult::kOk) {
        Fail(prompt_, core::TranslateLater(
                          "Ошибка при изменении пароля. Пароль не изменен. Код ошибки: 21"));
        return false;
    }
    return true;
}

bool SettingsDialogModel::mayClose() {
    // Only password edits since open or the last successful OK make closing ask.
    if (!passwordEdited_) return true;
    return prompt_.ask(
               PromptIcon::kWarning, core::Translate(kAttention),
               core::Translate("Некоторые параметры были изменены. Выйти без сохранения?")) ==
           core::PromptAnswer::kYes;
}

}  // namespace tv::window
