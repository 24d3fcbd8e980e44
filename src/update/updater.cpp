/*
 * Runs the program's self-update in stages: CheckForUpdate fetches the server's description into
 * the program folder's Tmp, reads it and deletes it. CheckBeforeDownload decides from that
 * description and the target whether a download may start. DownloadNewVersion fetches the new
 * executable beside the old one under bounds taken from UpdateLimits, and keeps it only when its
 * MD5 matches the description's digest. ReplaceExecutable then swaps it in, keeping the old one as
 * ".bak". InstallUpdate chains these steps for a run without windows, and CheckThread and
 * DownloadThread run the check or the download on a worker thread that an abort flag can end.
 */
#include "update/updater.h"

#include <sys/stat.h>

#include <algorithm>

#include <fmt/format.h>

#include "core/digest.h"
#include "core/settings.h"
#include "core/translation.h"
#include "update/http.h"
#include "update/server.h"

namespace tv::update {

// The version is put in a catalogue text, so the heading follows the user's language.
std::string VersionHeading(const Version& v) {
    return core::TranslateFormat("Версия {}", VersionText(v));
}

// Example: received 1572864 and total 3145728 give 1.50 MB of 3.00 MB at 50%. A total of 0 (size
// not yet known) gives 0% instead of dividing by zero.
std::string ProgressText(uint64_t received, uint64_t total) {
    constexpr double kMB = 1048576.0;
    const uint64_t percent = total > 0 ? received * 100 / total : 0;
    return core::TranslateFormat("Загрузка {:.2f} MB из {:.2f} MB ({}%)",
                                 static_cast<double>(received) / kMB,
                                 static_cast<double>(total) / kMB, percent);
}

// The download lands beside the executable, so the rename in ReplaceExecutable stays within one
// directory.
fs::path NewVersionFile(const UpdateTarget& target) {
    return target.executable.parent_path() / kNewVersionFileName;
}

// The bound is the current executable's size times programFactor, never below programFloor.
// Example with the defaults: a 10 MiB executable allows 40 MiB, and a 1 MiB one gives 4 MiB, which
// is raised to the 8 MiB floor.
uint64_t ProgramSizeLimit(const UpdateTarget& target, const UpdateLimits& limits) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(target.executable, ec);
    // Never 0, which would leave the download unbounded.
    if (ec || size == 0) return std::max<uint64_t>(limits.programFloor, 1);
    // The product saturates at UINT64_MAX instead of wrapping; a factor of 0 is taken as 1 here
    // only so that the division is defined.
    const uint64_t times = size > UINT64_MAX / std::max<uint64_t>(limits.programFactor, 1)
                               ? UINT64_MAX
                               : size * limits.programFactor;
    return std::max(times, limits.programFloor);
}

namespace {

// Picks the largest unit the value reaches and drops the decimal when it divides evenly: 8388608
// gives "8" megabytes, 1536 gives "1.5" kilobytes, and 500 stays in bytes.
std::string SizeText(uint64_t bytes) {
    constexpr uint64_t kKB = 1024, kMB = 1024 * 1024;
    auto in = [&](uint64_t unit, const char* name) {
        // The unit name arrives as a catalogue source text and is translated only here, where it
        // is shown.
        if (bytes % unit == 0) return fmt::format("{} {}", bytes / unit, core::Translate(name));
        return fmt::format("{:.1f} {}", static_cast<double>(bytes) / unit, core::Translate(name));
    };
    if (bytes >= kMB) return in(kMB, core::TranslateLater("МБ"));
    if (bytes >= kKB) return in(kKB, core::TranslateLater("КБ"));
    return core::TranslateFormat("{} байт", bytes);
}

// Whole minutes are shown as minutes, and anything else as seconds in the shortest form: 60000
// gives 1 min, 90000 gives 90 s and 1500 gives 1.5 s.
std::string DurationText(std::chrono::milliseconds d) {
    const auto ms = d.count();
    if (ms >= 60000 && ms % 60000 == 0) return core::TranslateFormat("{} мин", ms / 60000);
    return core::TranslateFormat("{:g} с", static_cast<double>(ms) / 1000.0);
}

// The description is read as a settings file: never more of it than such a file may hold.
uint64_t DescriptionBound(const UpdateLimits& limits) {
    // The smaller of the configured bound and the settings file maximum, so a larger
    // descriptionBytes cannot raise it.
    return std::min<uint64_t>(limits.descriptionBytes, core::kMaxSettingsBytes);
}

// The same stall bound as the program download, with the description's own size and time bounds.
HttpLimits DescriptionLimits(const UpdateLimits& limits) {
    return {DescriptionBound(limits), limits.descriptionTime, limits.stall};
}

}  // namespace

std::string DescriptionTooLargeText(uint64_t limit) {
    return core::TranslateFormat(
        "Описание обновлений отклонено: сервер прислал больше {}, а описание занимает несколько "
        "килобайт.",
        SizeText(limit));
}

std::string DescriptionTooSlowText(std::chrono::milliseconds limit) {
    return core::TranslateFormat("Описание обновлений отклонено: сервер не передал его за {}.",
                                 DurationText(limit));
}

std::string ProgramTooLargeText(uint64_t limit) {
    return core::TranslateFormat(
        "Файл новой версии отклонён: сервер прислал больше {}, а новая версия программы не может "
        "быть настолько больше текущей.",
        SizeText(limit));
}

std::string ProgramTooSlowText(std::chrono::milliseconds limit) {
    return core::TranslateFormat("Файл новой версии отклонён: сервер не передал его за {}.",
                                 DurationText(limit));
}

// Every outcome deletes the description file, so nothing is left in Tmp. `reached` is set only
// after a complete transfer; whether an update was found is then up to the parsed description.
CheckResult CheckForUpdate(const std::string& server, const fs::path& programFolder,
                           const Version& running, const std::atomic<bool>* abort,
                           const UpdateLimits& limits) {
    CheckResult r;
    std::error_code ec;
    const fs::path tmp = programFolder / "Tmp";
    // An error here is not checked; it would show up as a failed transfer into the missing folder.
    fs::create_directories(tmp, ec);
    const fs::path file = tmp / kDescriptionFileName;
    const HttpResult got =
        HttpGetToFile(DescriptionUrl(server), file, DescriptionLimits(limits), {}, abort);
    if (!got.ok) {
        fs::remove(file, ec);
        r.error = got.error;
        // A refusal text is set only for a crossed size or time bound. Any other failure leaves it
        // empty, so callers fall back to the unreachable-server message.
        if (got.limit == HttpLimit::kSize)
            r.refusal = DescriptionTooLargeText(DescriptionBound(limits));
        else if (got.limit == HttpLimit::kTime)
            r.refusal = DescriptionTooSlowText(limits.descriptionTime);
        return r;
    }
    r.reached = true;
    // The running version is passed in so the reader can tell which entries are newer.
    r.description = ReadUpdateDescription(file, running);
    fs::remove(file, ec);
    return r;
}

// The checks run in a fixed order: a packaged install first, then a missing address or digest,
// then the file name. Only a name judged kOk lets the download start (nullopt).
std::optional<Refusal> CheckBeforeDownload(const UpdateDescription& d, const UpdateTarget& target) {
    // Not an error (kOk), but the window still closes: a packaged program is updated by its
    // package manager.
    if (target.installed)
        return Refusal{UpdateCode::kOk, core::TranslateLater("Внимание"),
                       core::Translate(kInstalledText), true, "installed by its package"};
    // A field counts as absent when it is empty or holds kMissingText.
    auto missing = [](const std::string& s) { return s.empty() || s == kMissingText; };
    if (missing(d.url) || missing(d.hash))
        return Refusal{UpdateCode::kNoAddress, core::TranslateLater("Внимание"),
                       core::Translate(kUpdateErrorText), true,
                       "the description names no address or digest"};
    const std::string name = DownloadFileName(d.url);
    switch (CheckDownloadName(name, target.executable.filename().string())) {
        case NameVerdict::kOk:
            return std::nullopt;
        // The only refusal that leaves the window open, and it carries kOk rather than an error
        // code.
        case NameVerdict::kSameAsRunning:
            return Refusal{UpdateCode::kOk, core::TranslateLater("Внимание"),
                           core::Translate(kSameNameText), false, "the new file has the old name"};
        // Unsafe and non-program names fall through to the generic kNoAddress refusal below, with
        // the name made printable for the journal.
        case NameVerdict::kUnsafe:
        case NameVerdict::kNotProgram:
            break;
    }
    return Refusal{UpdateCode::kNoAddress, core::TranslateLater("Внимание"),
                   core::Translate(kUpdateErrorText), true,
                   "the new file's name is refused: " + PrintableText(name)};
}

// Each failure path deletes the file, so only a digest-checked file is ever left for
// ReplaceExecutable. `line` reports progress steps to the observer, and a missing callback is
// skipped.
DownloadResult DownloadNewVersion(const UpdateDescription& d, const UpdateTarget& target,
                                  const DownloadObserver& observer, const std::atomic<bool>* abort,
                                  const UpdateLimits& limits) {
    auto line = [&](const std::string& text) {
        if (observer.line) observer.line(text);
    };
    DownloadResult r;
    const fs::path file = NewVersionFile(target);
    std::error_code ec;
    // symlink_status sees a leftover symlink itself rather than its target, so the link is removed
    // and never followed. Any leftover that cannot be removed stops the update with kLeftover
    // before any transfer starts.
    if (fs::symlink_status(file, ec).type() != fs::file_type::not_found &&
        (!fs::remove(file, ec) || ec)) {
        line(core::Translate(kLeftoverErrorText));
        r.code = UpdateCode::kLeftover;
        r.error = "cannot delete " + file.string();
        return r;
    }
    const uint64_t maxBytes = ProgramSizeLimit(target, limits);
    // The progress callback and the abort flag go straight to the transfer; the bound comes from
    // the size of the executable being replaced.
    const HttpResult got = HttpGetToFile(d.url, file, {maxBytes, limits.programTime, limits.stall},
                                         observer.progress, abort);
    if (!got.ok) {
        fs::remove(file, ec);
        r.code = UpdateCode::kDownloadFailed;
        // Tells an abort (a user cancel) apart from a network or bound failure.
        r.aborted = got.aborted;
        r.error = got.error;
        if (got.limit == HttpLimit::kSize)
            r.refusal = ProgramTooLargeText(maxBytes);
        else if (got.limit == HttpLimit::kTime)
            r.refusal = ProgramTooSlowText(limits.programTime);
        return r;
    }
    line(core::Translate(kVerifyingText));
    const auto md5 = core::Md5HexOfFile(file);
    // An unreadable file (no digest) counts as a mismatch. The journal detail shows the computed
    // digest in upper hex, or nothing when there was none, next to the expected one.
    if (!md5 || !DigestMatches(*md5, d.hash)) {
        fs::remove(file, ec);
        r.code = UpdateCode::kDownloadFailed;
        r.error = "the digest " + UpperHex(md5.value_or("")) + " is not " + PrintableText(d.hash);
        return r;
    }
    // Shown as is, without translation.
    line(kVerifiedText);
    return r;
}

// The order matters: delete the old ".bak", copy the permissions, move the executable aside, then
// move the download in. If the last rename fails, the old executable is renamed back from ".bak",
// so the program keeps a runnable file under its name.
ReplaceResult ReplaceExecutable(const UpdateTarget& target) {
    ReplaceResult r;
    const fs::path& exe = target.executable;
    const fs::path bak = exe.string() + ".bak";
    const fs::path file = NewVersionFile(target);
    std::error_code ec;
    // Records the failure and returns the result, so each early exit is a single line.
    auto fail = [&](const std::string& why) {
        r.code = UpdateCode::kReplaceFailed;
        r.error = why;
        return r;
    };
    if (fs::symlink_status(bak, ec).type() != fs::file_type::not_found &&
        (!fs::remove(bak, ec) || ec))
        return fail("cannot delete " + bak.string());
    // The new executable runs like the old one: same permission bits.
    struct stat st {};
    // Mask 07777 copies the rwx bits plus setuid, setgid and sticky but not the file type; if stat
    // fails, the download keeps its own mode.
    if (::stat(exe.c_str(), &st) == 0) ::chmod(file.c_str(), st.st_mode & 07777);
    fs::rename(exe, bak, ec);
    if (ec) return fail("cannot rename " + exe.string() + ": " + ec.message());
    fs::rename(file, exe, ec);
    if (ec) {
        const std::string why = "cannot rename " + file.string() + ": " + ec.message();
        // Its own error is not reported: the message stays about the first failure.
        fs::rename(bak, exe, ec);
        return fail(why);
    }
    return r;
}

// Runs without an abort flag (nullptr), so it cannot be cancelled midway. `step` starts as
// kUnreachable, which is what an early return after a failed check reports.
InstallResult InstallUpdate(const std::string& server, const UpdateTarget& target,
                            const Version& running, const DownloadObserver& observer,
                            const UpdateLimits& limits) {
    using Step = InstallResult::Step;
    InstallResult r;
    const CheckResult check =
        CheckForUpdate(server, target.programFolder, running, nullptr, limits);
    if (!check.reached) {
        // A refused description is no description either; its message says why.
        r.message = check.refusal.empty() ? core::Translate(kServerUnreachableText) : check.refusal;
        r.error = check.error;
        return r;
    }
    if (!check.description.found()) {
        r.step = Step::kNoUpdate;
        r.message = core::Translate(kNoUpdatesText);
        return r;
    }
    // The reported version is the highest among the newer entries, found before any refusal, so
    // refused steps also name it.
    for (const auto& e : check.description.newer)
        if (e.version > r.version) r.version = e.version;
    if (const auto refusal = CheckBeforeDownload(check.description, target)) {
        r.step = Step::kRefused;
        r.code = refusal->code;
        r.message = refusal->text;
        r.error = refusal->reason;
        return r;
    }
    const DownloadResult got =
        DownloadNewVersion(check.description, target, observer, nullptr, limits);
    if (got.code != UpdateCode::kOk) {
        r.step = Step::kDownload;
        r.code = got.code;
        r.message = core::Translate(got.code == UpdateCode::kLeftover ? kLeftoverErrorText
                                                                      : kDownloadErrorText);
        // A crossed bound adds its explanation as a second line under the generic download
        // message.
        if (!got.refusal.empty()) r.message += "\r\n" + got.refusal;
        r.error = got.error;
        return r;
    }
    const ReplaceResult replaced = ReplaceExecutable(target);
    if (replaced.code != UpdateCode::kOk) {
        r.step = Step::kReplace;
        r.code = replaced.code;
        r.message = core::Translate(kReplaceErrorText);
        r.error = replaced.error;
        return r;
    }
    r.step = Step::kInstalled;
    return r;
}

// abort() first ends and joins any earlier check, and only then is the flag cleared, so one check
// runs at a time. The worker reads abort_ through `this`, which is why the destructor aborts and
// joins before the members go away.
void CheckThread::start(std::string server, fs::path programFolder, Version running, Done done,
                        UpdateLimits limits) {
    abort();
    abort_ = false;
    thread_ = std::jthread([this, server = std::move(server), folder = std::move(programFolder),
                            running, done = std::move(done), limits] {
        const CheckResult r = CheckForUpdate(server, folder, running, &abort_, limits);
        // A check aborted while it ran reports nothing, even if it finished; `done` runs on the
        // worker thread.
        if (!abort_ && done) done(r);
    });
}

void CheckThread::abort() {
    // The flag is set before the join so the running transfer, which holds a pointer to it, can
    // end instead of running to its end.
    abort_ = true;
    if (thread_.joinable()) thread_.join();
}

void DownloadThread::start(UpdateDescription d, UpdateTarget target, DownloadObserver observer,
                           Done done, UpdateLimits limits) {
    abort();
    abort_ = false;
    // Same pattern as CheckThread::start: the previous download is ended and joined, and the
    // arguments are moved into the worker.
    thread_ = std::jthread([this, d = std::move(d), target = std::move(target),
                            observer = std::move(observer), done = std::move(done), limits] {
        const DownloadResult r = DownloadNewVersion(d, target, observer, &abort_, limits);
        if (!abort_ && done) done(r);
    });
}

void DownloadThread::abort() {
    abort_ = true;
    if (thread_.joinable()) thread_.join();
}

}  // namespace tv::update
