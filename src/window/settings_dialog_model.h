#pragma once
// The settings dialog ("Общие настройки") without its controls: the fields bound to the settings,
// which of them can be edited, the effects that are saved at once, and the steps of "OK"
// (autostart, scheduler task, settings file, schedule, administrator password).
#include <filesystem>
#include <optional>
#include <string>

#include "core/prompt.h"
#include "core/settings.h"
#include "core/translation.h"
#include "platform/automation.h"

namespace tv::window {

inline constexpr const char* kSettingsCaption = core::TranslateLater("Общие настройки");
// On Linux the task is the crontab's: the label says so (its two blanks kept).
inline constexpr const char* kSchedulerLabel =
    core::TranslateLater("Использовать планировщик задач для запуска приложения");

// "Язык": the environment's language first, then the languages by their own names
// (core::kLanguageNames), stored as [Options] Language "" or the language's code. The program
// reads it when it starts: the note says so while the choice differs from the language in use.
inline constexpr const char* kLanguageCaption = core::TranslateLater("Язык");
inline constexpr const char* kLanguageOfTheSystem = core::TranslateLater("Как в системе");
inline constexpr const char* kLanguageNote =
    core::TranslateLater("Язык сменится при следующем запуске программы");

struct SettingsFields {
    std::string newPassword;
    std::string confirmPassword;
    bool showPassword = false;
    bool autoUpdate = false;
    bool autostart = false;
    bool autoclose = false;
    bool autoread = false;
    int cycle = 0;         // 0 daily, 1 weekly, 2 monthly
    int dayIndex = -1;     // "1" .. "31" as 0 .. 30; -1 none chosen
    int weekIndex = -1;    // Monday .. Sunday as 0 .. 6; -1 none chosen
    std::string timeText;  // "hh:mm"
    bool useScheduler = false;
    bool useTray = false;
    bool minOnStart = false;
    bool showBaloon = false;
    std::string durationText;  // seconds, two digits at most
    int searchTryIndex = 0;    // "1" .. "5" as 0 .. 4
    int languageIndex = 0;     // 0 the system's, then core::Language + 1
    bool operator==(const SettingsFields&) const = default;
};

struct SettingsEnabling {
    bool cycle = false, day = false, week = false, time = false, scheduler = false;
    bool minOnStart = false, showBaloon = false, duration = false;
    bool operator==(const SettingsEnabling&) const = default;
};

// What the dialog asks of the main window.
class SettingsDialogHost {
  public:
    virtual ~SettingsDialogHost() = default;
    // Before the scheduler task changes.
    virtual void stopScheduler() = 0;
    // The settings were saved: the automatic reading's schedule afresh.
    virtual void scheduleChanged() = 0;
    // The update window's own check box follows the dialog's.
    virtual void autoUpdateChanged(bool on) { (void)on; }
};

class SettingsDialogModel {
  public:
    // `settings` is the program's settings block; the dialog changes it on "OK".
    SettingsDialogModel(core::SettingsFile& file, core::Settings& settings,
                        std::filesystem::path mainDatabase, core::Prompt& prompt,
                        platform::SystemAutomation& automation, SettingsDialogHost& host);

    // Every control from its setting, both password fields empty.
    void open();
    const SettingsFields& fields() const { return fields_; }
    SettingsEnabling enabling() const;
    bool passwordEdited() const { return passwordEdited_; }
    // The chosen language is not the one the program speaks: kLanguageNote is shown.
    bool languageChangesAtNextStart() const;

    // The controls' edits. Those with an immediate effect write their setting at once.
    void setNewPassword(std::string text);
    void setConfirmPassword(std::string text);
    void setShowPassword(bool on);
    void setAutoUpdate(bool on);
    void setAutoread(bool on);
    // The duration as typed; the field shows the corrected value.
    void editDuration(const std::string& text);
    // Every other control: the fields as the controls hold them now.
    void setFields(const SettingsFields& f);

    // "OK": true when the dialog closes.
    bool ok();
    // Closing without "OK": true when it may close (a question when a password was typed).
    bool mayClose();

  private:
    // The steps of "OK", in their order.
    // The time of day typed, when the passwords match and the time is "hh:mm"; nullopt after the
    // message: nothing is taken while the dialog has these wrong.
    std::optional<double> checkedTime();
    // Autostart follows the check box; a failure is said and the box shows what is set.
    void applyAutostart();
    // The balloon duration, corrected (with a message) when it is not a number.
    void applyDuration();
    // Every control that only sets its value.
    void applyControls(double time);
    // The scheduler task follows the check box, and the time while it is on. True when the task
    // was changed (or its change tried).
    bool applySchedulerTask(const core::Settings& before);
    // Writes the settings; when they cannot be, the crontab gets back the task they describe.
    void saveSettings(const core::Settings& before, bool taskChanged);
    // The language, read at the next start.
    void saveLanguage();
    // False after the message when the password could not be changed.
    bool changePassword();

    core::SettingsFile& file_;
    core::Settings& settings_;
    std::filesystem::path mainDatabase_;
    core::Prompt& prompt_;
    platform::SystemAutomation& automation_;
    SettingsDialogHost& host_;
    SettingsFields fields_;
    bool passwordEdited_ = false;
};

// A duration as the dialog corrects it: not a number 5, above 20 20, below 1 1.
int CorrectedDuration(const std::string& text, bool* wasNumber = nullptr);

}  // namespace tv::window
