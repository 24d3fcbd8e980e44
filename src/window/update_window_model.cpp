/*
 * UpdateWindowModel drives the update window. startCheck runs the check worker and pressUpdate
 * runs the download worker. Each worker callback is posted to the window thread, where checkDone,
 * downloadDone and the observer lambdas change view_ and call notifyChanged. The shared alive_
 * flag keeps posts that outlive the model from running. A successful download replaces the
 * executable and schedules a restart; a download failure or pressCancel cancels the restart, and
 * each of these ends by asking the window to close.
 */
#include "window/update_window_model.h"

#include "core/journal.h"
#include "core/translation.h"

namespace tv::window {

UpdateWindowModel::UpdateWindowModel(Options options, core::SettingsFile& settings,
                                     core::Prompt& prompt, WindowThread& thread,
                                     update::RestartPlan& restart)
    : options_(std::move(options)),
      settings_(settings),
      prompt_(prompt),
      thread_(thread),
      restart_(restart) {}

UpdateWindowModel::~UpdateWindowModel() {
    // The workers end before what they post to is gone; posts still queued find it gone.
    *alive_ = false;
    check_.abort();
    download_.abort();
}

void UpdateWindowModel::post(std::function<void()> call) {
    // The lambda holds only a weak pointer. The lock fails once alive_ is destroyed, and *a is
    // false once the destructor has begun, so call runs only on the window thread while the model
    // lives.
    std::weak_ptr<bool> alive = alive_;
    thread_.post([alive, call = std::move(call)] {
        if (const auto a = alive.lock(); a && *a) call();
    });
}

void UpdateWindowModel::notifyChanged() {
    if (changed_) changed_();
}

void UpdateWindowModel::startCheck(bool silent) {
    // The view and description are reset, so a second check starts clean. A silent check shows
    // nothing until its result.
    view_ = UpdateView{};
    description_ = {};
    if (!silent) {
        view_.lines.push_back({core::Translate(update::kCheckingText)});
        view_.marquee = true;
    }
    notifyChanged();
    // A configured refusal skips the worker: checkDone runs at once, on this thread.
    if (!options_.serverRefusal.empty()) {
        update::CheckResult refused;
        refused.refusal = options_.serverRefusal;
        checkDone(refused);
        return;
    }
    check_.start(
        options_.server, options_.target.programFolder, options_.running,
        [this](const update::CheckResult& r) { post([this, r] { checkDone(r); }); },
        options_.limits);
}

void UpdateWindowModel::checkDone(const update::CheckResult& r) {
    view_.marquee = false;
    view_.cancelEnabled = true;
    view_.checkDone = true;
    // The cause goes with the words, in the window as in the journal: "could not resolve host"
    // tells the user what to look at.
    if (!r.reached && !r.refusal.empty()) {
        const std::string line = r.error.empty() ? r.refusal : r.refusal + " (" + r.error + ")";
        view_.lines.push_back({line});
        core::AddJournalEntry(core::kJournalWarning, line);
    } else if (!r.reached) {
        const std::string text = core::Translate(update::kServerUnreachableText);
        const std::string line = r.error.empty() ? text : text + " (" + r.error + ")";
        view_.lines.push_back({line});
        core::AddJournalEntry(core::kJournalWarning, line);
    } else if (!r.description.found()) {
        view_.lines.push_back({core::Translate(update::kNoUpdatesText)});
        // With nothing to install, Update is disabled and Cancel reads as exit.
        view_.updateEnabled = false;
        view_.cancelCaption = core::Translate(kExitText);
    } else {
        description_ = r.description;
        // Found updates replace the lines: each newer version's heading, marked by true, followed
        // by its changes.
        view_.lines.clear();
        view_.heading = core::Translate(update::kUpdatesFoundText);
        for (const auto& e : description_.newer) {
            view_.lines.push_back({update::VersionHeading(e.version), true});
            for (const auto& line : e.changes) view_.lines.push_back({line});
        }
        view_.updateEnabled = true;
        view_.cancelCaption = core::TranslateIn("button", kCancelText);
    }
    notifyChanged();
}

void UpdateWindowModel::pressUpdate(std::function<void()> restartNow) {
    // A refusal stops the download. The reason is journalled only when there is one, and the
    // window closes only when the refusal asks for it.
    if (const auto refusal = update::CheckBeforeDownload(description_, options_.target)) {
        if (!refusal->reason.empty())
            core::AddJournalEntry(
                core::kJournalWarning,
                core::TranslateFormat("Обновление программы: {}", refusal->reason));
        prompt_.message(core::PromptIcon::kWarning, refusal->caption, refusal->text);
        if (refusal->closeWindow) {
            view_.closeRequested = true;
            notifyChanged();
        }
        return;
    }
    // This is kept for downloadDone, which calls it after the restart is scheduled.
    restartNow_ = std::move(restartNow);
    view_.updateEnabled = false;
    view_.lines.push_back({core::Translate(update::kDownloadingText)});
    view_.progress = 0;
    notifyChanged();
    update::DownloadObserver observer;
    observer.line = [this](const std::string& line) {
        post([this, line] {
            view_.lines.push_back({line});
            notifyChanged();
        });
    };
    observer.progress = [this](uint64_t received, uint64_t total) {
        post([this, received, total] {
            const std::string text = update::ProgressText(received, total);
            // The percent uses integer division: 512 of 2048 gives 25. A total of 0 gives 0
            // instead of dividing by zero.
            const int percent = total > 0 ? static_cast<int>(received * 100 / total) : 0;
            // Nothing is redrawn when neither the text nor the percent moved.
            if (text == view_.progressLine && percent == view_.progress) return;
            view_.progressLine = text;
            view_.progress = percent;
            notifyChanged();
        });
    };
    download_.start(
        description_, options_.target, std::move(observer),
        [this](const update::DownloadResult& r) { post([this, r] { downloadDone(r); }); },
        options_.limits);
}

void UpdateWindowModel::downloadDone(const update::DownloadResult& r) {
    download_.abort();  // the thread has ended; this only joins it
    if (r.code == update::UpdateCode::kOk) {
        const update::ReplaceResult replaced = update::ReplaceExecutable(options_.target);
        // When the replacement fails, no restart is scheduled; the window only closes.
        if (replaced.code != update::UpdateCode::kOk) {
            core::AddJournalEntry(
                core::kJournalError,
                core::TranslateFormat("Обновление программы: {}", replaced.error));
            prompt_.message(core::PromptIcon::kError, core::Translate("Ошибка"),
                            core::Translate(update::kReplaceErrorText));
            view_.closeRequested = true;
            notifyChanged();
            return;
        }
        core::AddJournalEntry(core::kJournalInfo, "Программа обновлена");
        // The restart is scheduled before closing and before restartNow_ runs.
        restart_.schedule(options_.target.executable);
        view_.closeRequested = true;
        notifyChanged();
        if (restartNow_) restartNow_();
        return;
    }
    core::AddJournalEntry(
        core::kJournalError,
        core::TranslateFormat("Обновление программы: ошибка {} ({})", core::ResultCode(r.code),
                              r.refusal.empty() ? r.error : r.refusal));
    // A refusal of what the server sent is told under the code: the user learns why.
    prompt_.message(core::PromptIcon::kError, core::Translate("Ошибка"),
                    r.refusal.empty()
                        ? core::Translate(update::kDownloadErrorText)
                        : core::Translate(update::kDownloadErrorText) + "\r\n" + r.refusal);
    // A failed download leaves nothing to restart into.
    restart_.cancel();
    view_.closeRequested = true;
    notifyChanged();
}

void UpdateWindowModel::pressCancel() {
    check_.abort();
    download_.abort();
    std::error_code ec;
    // The downloaded file is removed; a failure to remove it is ignored through ec.
    std::filesystem::remove(update::NewVersionFile(options_.target), ec);
    restart_.cancel();
    view_.closeRequested = true;
    notifyChanged();
}

bool UpdateWindowModel::autoUpdate() const {
    // The setting is read from the settings file on each call, so it follows writes made
    // elsewhere.
    return settings_.read(core::keys::kAutoUpdate);
}

void UpdateWindowModel::setAutoUpdate(bool on) {
    settings_.write(core::keys::kAutoUpdate, on);
}

}  // namespace tv::window
