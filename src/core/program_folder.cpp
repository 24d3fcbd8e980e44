/*
 * Locates the running executable and the program folder it works from, finds the help file,
 * empties folders without following links, and keeps one running copy per program folder.
 * ResolveProgramFolder chooses among an option, an environment value, the user's data folder for
 * an installed program and the executable's own folder; the install check and the help search both
 * start from InstalledDataFolder of the executable. An InstanceLock holds at most one descriptor:
 * acquire releases any earlier one first, and a move hands the descriptor over, leaving the source
 * at -1 and kNone.
 */
#include "core/program_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace tv::core {

namespace fs = std::filesystem;

fs::path ExecutablePath(const char* argv0) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // Any error or an empty link text falls through to argv0; a null argv0 is read as an empty
    // text.
    if (!ec && !self.empty()) return self;
    return fs::absolute(fs::path(argv0 ? argv0 : ""), ec);
}

fs::path InstalledDataFolder(const fs::path& executable) {
    // lexically_normal folds the '..' steps of the appended part, so the result names the data
    // folder itself rather than a path through bin.
    return (executable.parent_path() / TANKVIEW_DATA_FROM_BIN).lexically_normal();
}

bool IsInstalledProgram(const fs::path& executable) {
    std::error_code ec;
    return fs::is_regular_file(InstalledDataFolder(executable) / kInstalledMark, ec);
}

fs::path UserProgramFolder(const char* xdgDataHome, const char* home) {
    // A relative XDG_DATA_HOME is invalid and to be ignored.
    if (xdgDataHome && *xdgDataHome == '/') return fs::path(xdgDataHome) / "tankview";
    // An empty HOME counts as unset. When the user database has no entry either, userHome stays
    // empty and the result is the relative path .local/share/tankview.
    std::string userHome = home && *home ? home : "";
    if (userHome.empty())
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) userHome = pw->pw_dir;
    return fs::path(userHome) / ".local" / "share" / "tankview";
}

fs::path ResolveProgramFolder(std::string_view homeOption, const char* envHome,
                              const fs::path& executable) {
    fs::path folder;
    if (!homeOption.empty())
        folder = fs::path(homeOption);
    else if (envHome && *envHome)
        folder = fs::path(envHome);
    else if (IsInstalledProgram(executable))
        folder = UserProgramFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    else
        folder = executable.parent_path();
    std::error_code ec;
    fs::path absolute = fs::absolute(folder, ec);
    // When the folder cannot be made absolute it is kept as given, and is still normalized below.
    if (!ec) folder = absolute;
    folder = folder.lexically_normal();
    // "/demo/" and "/demo" are one folder; every path of the program is built by appending.
    if (!folder.has_filename() && folder.has_parent_path() && folder != folder.root_path())
        folder = folder.parent_path();
    return folder;
}

fs::path JournalFilePath(const fs::path& programFolder) {
    return programFolder / kLogsFolder / "Log.log";
}

std::vector<std::vector<std::string>> HelpFileNames(Language language) {
    std::vector<std::vector<std::string>> guides;
    if (language == Language::kEnglish)
        guides.emplace_back(std::begin(kEnglishHelpFileNames), std::end(kEnglishHelpFileNames));
    guides.emplace_back(std::begin(kHelpFileNames), std::end(kHelpFileNames));
    return guides;
}

std::optional<fs::path> FindHelpFile(const fs::path& programFolder, const fs::path& executable,
                                     Language language) {
    // The guide is the outermost loop: every name of the first guide is tried in both folders
    // before any name of the next guide.
    for (const std::vector<std::string>& guide : HelpFileNames(language)) {
        for (const fs::path& folder :
             {programFolder / kHelpFolder, InstalledDataFolder(executable) / kHelpFolder}) {
            for (const std::string& name : guide) {
                std::error_code ec;
                if (fs::is_regular_file(folder / name, ec)) return folder / name;
            }
        }
    }
    return std::nullopt;
}

bool EmptyFolder(const fs::path& folder) {
    std::error_code ec;
    // A link in the folder's place is not the folder: listing through it would empty whatever
    // folder it names, anywhere on the machine.
    if (!fs::is_directory(fs::symlink_status(folder, ec))) return false;
    fs::directory_iterator it(folder, ec);
    if (ec) return false;
    for (const fs::directory_entry& entry : it) {
        const fs::path p = entry.path();
        // A link is removed as a link; its target, wherever it is, stays untouched.
        if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
            if (!EmptyFolder(p)) return false;
        }
        // remove returns false when nothing was deleted, so an entry that vanished in the meantime
        // also stops the walk with false.
        if (!fs::remove(p, ec) || ec) return false;
    }
    return true;
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      state_(std::exchange(other.state_, State::kNone)),
      error_(std::exchange(other.error_, 0)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        // The object's own lock is closed first, so its descriptor does not leak when it is
        // overwritten.
        release();
        fd_ = std::exchange(other.fd_, -1);
        state_ = std::exchange(other.state_, State::kNone);
        error_ = std::exchange(other.error_, 0);
    }
    return *this;
}

InstanceLock::State InstanceLock::acquire(const fs::path& programFolder) {
    // release also clears error_ and state_, so a repeated call starts from kNone.
    release();
    const fs::path file = programFolder / kFileName;
    // O_NOFOLLOW makes open fail on a link in the file's place; the mode 0644 applies only when
    // the file is newly created.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error_ = errno;
        return state_ = State::kNoFile;
    }
    int rc;
    // flock is retried when a signal interrupts it.
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // errno is saved before close, which could overwrite it.
        const int why = errno;
        ::close(fd);
        // A lock held elsewhere keeps error_ at 0, since it is not a failure.
        if (why == EWOULDBLOCK) return state_ = State::kHeld;
        error_ = why;
        return state_ = State::kNoFile;
    }
    fd_ = fd;
    return state_ = State::kAcquired;
}

void InstanceLock::release() {
    // The file stays: deleting a lock file while another process waits to open it would let two
    // processes lock two different files of the same name.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    state_ = State::kNone;
    error_ = 0;
}

}  // namespace tv::core
