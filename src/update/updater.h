#pragma once
// The program update: the check (description fetched, read and deleted), the download of the new
// executable into a file of its own beside the old one, its digest check, and the replacement:
// the old executable kept as ".bak", the new one put in its place. Until the digest matched,
// nothing of the running program is touched, so an interrupted or wrong download leaves it
// intact.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "core/result_code.h"
#include "core/settings.h"
#include "core/translation.h"
#include "update/description.h"

namespace tv::update {

namespace fs = std::filesystem;

// The texts of the update window and of tankview-cli update: source texts of the catalogue,
// translated where they are shown.
inline constexpr const char* kCheckingText = core::TranslateLater("Проверка обновлений");
inline constexpr const char* kServerUnreachableText =
    core::TranslateLater("Ошибка. Невозможно подключиться к серверу обновлений");
inline constexpr const char* kNoUpdatesText = core::TranslateLater("Обновлений не найдено.");
inline constexpr const char* kUpdatesFoundText = core::TranslateLater("Найдены обновления:");
inline constexpr const char* kDownloadingText = core::TranslateLater("Загрузка");
inline constexpr const char* kVerifyingText = core::TranslateLater("Проверка");
inline constexpr const char* kVerifiedText = "OK";
inline constexpr const char* kUpdateErrorText =
    core::TranslateLater("Произошла ошибка при обновлении программы\r\nКод ошибки: 210");
inline constexpr const char* kDownloadErrorText =
    core::TranslateLater("Произошла ошибка при загрузке файла\r\nКод ошибки: 213");
inline constexpr const char* kReplaceErrorText =
    core::TranslateLater("Ошибка обновления\r\nКод ошибки: 214");
inline constexpr const char* kLeftoverErrorText = core::TranslateLater("Ошибка 215");
inline constexpr const char* kSameNameText =
    core::TranslateLater("Имя нового файла не должно совпадать с именем текущего.");
inline constexpr const char* kInstalledText = core::TranslateLater(
    "Программа установлена из пакета и обновляется вместе с системой (apt). "
    "Обновление из программы невозможно.");

// The codes an update fails with, as its messages and the journal show them. Each step below says
// which it gives.
enum class UpdateCode : int {
    kOk = 0,
    kNoAddress = 210,       // no address or digest, or a refused file name
    kDownloadFailed = 213,  // the download failed or its digest differs
    kReplaceFailed = 214,   // the old ".bak" cannot be deleted, or the new file not put in place
    kLeftover = 215,        // an earlier download's file cannot be deleted
};

// What the update server may send. A description is a few kilobytes; the new executable is a
// build of this program, so a few times the size of the one it replaces is plenty. Past a bound
// the transfer ends, its file is deleted and the refusal is told. The tests make them small.
struct UpdateLimits {
    // No more than a settings file may be (core::kMaxSettingsBytes): the description is read as
    // one, and a larger one would be downloaded only to be taken for a server without updates.
    uint64_t descriptionBytes = core::kMaxSettingsBytes;
    std::chrono::milliseconds descriptionTime = std::chrono::minutes(1);
    uint64_t programFactor = 4;                 // times the size of the executable replaced
    uint64_t programFloor = uint64_t{8} << 20;  // the bound is never smaller than this
    std::chrono::milliseconds programTime = std::chrono::minutes(15);
    std::chrono::seconds stall{30};  // less than a byte a second for this long ends either
};

// "Версия 1.17.0.0", in the user's language like the progress below
std::string VersionHeading(const Version& v);
// "Загрузка 1.50 MB из 3.00 MB (50%)"
std::string ProgressText(uint64_t received, uint64_t total);

// The executable an update replaces, and where it is told.
struct UpdateTarget {
    fs::path programFolder;  // its Tmp receives the description
    fs::path executable;     // replaced by the new one
    bool installed = false;  // a packaged program: its package manager updates it
};
// The download's own file, beside the executable (so that the final rename stays on one file
// system).
fs::path NewVersionFile(const UpdateTarget& target);
inline constexpr const char* kNewVersionFileName = "NewVers";
// The largest new executable accepted for `target`.
uint64_t ProgramSizeLimit(const UpdateTarget& target, const UpdateLimits& limits);

// The refusals of what the server sent, naming what and why, in the user's language:
// "Описание обновлений отклонено: ..."
std::string DescriptionTooLargeText(uint64_t limit);
std::string DescriptionTooSlowText(std::chrono::milliseconds limit);
std::string ProgramTooLargeText(uint64_t limit);
std::string ProgramTooSlowText(std::chrono::milliseconds limit);

struct CheckResult {
    bool reached = false;  // the description was fetched
    UpdateDescription description;
    std::string error;  // why not, for the journal
    // The server answered past a bound of UpdateLimits: the message shown instead of
    // kServerUnreachableText. Empty otherwise.
    std::string refusal;
};
// Fetches the description from `server` into Tmp of the program folder, reads it and deletes it.
CheckResult CheckForUpdate(const std::string& server, const fs::path& programFolder,
                           const Version& running, const std::atomic<bool>* abort = nullptr,
                           const UpdateLimits& limits = {});

// Why "Обновить" does not download: its message, and whether the window closes after it.
struct Refusal {
    UpdateCode code = UpdateCode::kOk;  // kNoAddress or kOk
    const char* caption = core::TranslateLater("Внимание");  // a source text of the catalogue
    std::string text;                                        // in the user's language
    bool closeWindow = true;
    std::string reason;  // for the journal
};
std::optional<Refusal> CheckBeforeDownload(const UpdateDescription& d, const UpdateTarget& target);

struct DownloadResult {
    UpdateCode code = UpdateCode::kOk;  // kOk: downloaded and the digest matched
    bool aborted = false;
    std::string error;  // for the journal
    // The file went past a bound of UpdateLimits: told after kDownloadErrorText. Empty otherwise.
    std::string refusal;
};
struct DownloadObserver {
    std::function<void(const std::string& line)> line;  // "Проверка", "Ошибка 215"
    std::function<void(uint64_t received, uint64_t total)> progress;
};
// Downloads `d.url` into NewVersionFile and checks it against `d.hash`. A file that fails is
// deleted again: only a matching file is left for ReplaceExecutable.
DownloadResult DownloadNewVersion(const UpdateDescription& d, const UpdateTarget& target,
                                  const DownloadObserver& observer,
                                  const std::atomic<bool>* abort = nullptr,
                                  const UpdateLimits& limits = {});

struct ReplaceResult {
    UpdateCode code = UpdateCode::kOk;  // or kReplaceFailed
    std::string error;
};
// The old executable becomes executable + ".bak" (an older ".bak" deleted first), the download
// takes its name and its permissions. When the new one cannot take its place, the old one is put
// back.
ReplaceResult ReplaceExecutable(const UpdateTarget& target);

// The whole update without windows (tankview-cli update install): check, refusals, download,
// digest, replacement; no restart.
struct InstallResult {
    enum class Step { kInstalled, kNoUpdate, kUnreachable, kRefused, kDownload, kReplace };
    Step step = Step::kUnreachable;
    UpdateCode code = UpdateCode::kOk;
    std::string message;  // the program's message for the step in the user's language; empty
                          // after kInstalled
    std::string error;    // the detail, for the journal and the error stream
    Version version;      // what was installed
};
InstallResult InstallUpdate(const std::string& server, const UpdateTarget& target,
                            const Version& running, const DownloadObserver& observer,
                            const UpdateLimits& limits = {});

// The check thread: one check at a time; `done` is called on the thread.
class CheckThread {
  public:
    using Done = std::function<void(const CheckResult&)>;
    ~CheckThread() { abort(); }
    void start(std::string server, fs::path programFolder, Version running, Done done,
               UpdateLimits limits = {});
    void abort();
    bool running() const { return thread_.joinable(); }

  private:
    std::atomic<bool> abort_{false};
    std::jthread thread_;
};

// The update's download thread: at most one runs; its observer is called on the thread.
class DownloadThread {
  public:
    using Done = std::function<void(const DownloadResult&)>;
    ~DownloadThread() { abort(); }
    void start(UpdateDescription d, UpdateTarget target, DownloadObserver observer, Done done,
               UpdateLimits limits = {});
    // Ends a running download (its file is deleted) and waits for the thread.
    void abort();
    bool running() const { return thread_.joinable(); }

  private:
    std::atomic<bool> abort_{false};
    std::jthread thread_;
};

}  // namespace tv::update
