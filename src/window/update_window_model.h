#pragma once
// The update window without its controls: the check on its own thread, the text box with the
// versions found and their changes, the download with its progress line, the digest check, the
// replacement of the executable and the restart it schedules; "Отмена" aborts whatever runs.
//
// The check and the download run on worker threads; what they find is posted to the window's
// thread (never waited for, so that an abort may wait for the worker), and every change is told
// through the `changed` callback there.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/prompt.h"
#include "core/settings.h"
#include "core/translation.h"
#include "update/restart.h"
#include "update/updater.h"
#include "window/window_thread.h"

namespace tv::window {

inline constexpr const char* kUpdateWindowCaption = core::TranslateLater("Обновление");
inline constexpr const char* kUpdateButtonText = core::TranslateLater("Обновить");
// The button's "Отмена" (TranslateIn "button"): "Cancel", not a reading's "Cancelled".
inline constexpr const char* kCancelText = core::TranslateLater("Отмена");
inline constexpr const char* kExitText = core::TranslateLater("Выход");
inline constexpr const char* kAutoUpdateText =
    core::TranslateLater("Включить автоматическое обновление");

struct UpdateTextLine {
    std::string text;
    bool bold = false;  // a version's heading
};

struct UpdateView {
    std::string heading;       // "Найдены обновления:" once something was found
    std::string progressLine;  // the download's progress, shown first
    std::vector<UpdateTextLine> lines;
    bool marquee = false;        // the running bar of a check started by hand
    int progress = 0;            // 0..100 of the download
    bool updateEnabled = false;  // "Обновить"
    bool cancelEnabled = false;
    // "Выход" when nothing was found
    std::string cancelCaption = core::TranslateIn("button", kCancelText);
    bool closeRequested = false;  // the window is to close
    bool checkDone = false;
};

class UpdateWindowModel {
  public:
    struct Options {
        update::UpdateTarget target;
        std::string server;
        update::Version running;
        update::UpdateLimits limits = {};
        // The server address given was refused (update::ServerChoice): the check shows this
        // instead of asking any server.
        std::string serverRefusal = {};
    };
    UpdateWindowModel(Options options, core::SettingsFile& settings, core::Prompt& prompt,
                      WindowThread& thread, update::RestartPlan& restart);
    ~UpdateWindowModel();

    // Called on the window's thread after every change.
    void setChanged(std::function<void()> changed) { changed_ = std::move(changed); }
    const UpdateView& view() const { return view_; }

    // The check: `silent` at start-up (no "Проверка обновлений", no marquee).
    void startCheck(bool silent);
    bool updateFound() const { return description_.found(); }

    // "Обновить": the refusals, else the download. `restartNow` is called once the new executable
    // is in place and the restart scheduled: the main window closes without its question.
    void pressUpdate(std::function<void()> restartNow);
    // "Отмена"/"Выход", or the window's close box: everything running ends, nothing is kept.
    void pressCancel();

    bool autoUpdate() const;
    void setAutoUpdate(bool on);

  private:
    void checkDone(const update::CheckResult& r);
    void downloadDone(const update::DownloadResult& r);
    void notifyChanged();
    // Runs `call` on the window's thread if this model still exists then.
    void post(std::function<void()> call);

    Options options_;
    core::SettingsFile& settings_;
    core::Prompt& prompt_;
    WindowThread& thread_;
    update::RestartPlan& restart_;
    std::function<void()> changed_;
    std::function<void()> restartNow_;
    UpdateView view_;
    update::UpdateDescription description_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    update::CheckThread check_;
    update::DownloadThread download_;
};

}  // namespace tv::window
