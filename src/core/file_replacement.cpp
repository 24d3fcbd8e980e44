#include "core/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

#include "core/translation.h"

namespace tv::core {
namespace {

namespace fs = std::filesystem;

// As many links as the system itself follows before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

// A descriptor closed on every way out but the checked close of the success path.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // The close's own result: where a file system reports a deferred write error last.
    int close() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

  private:
    int fd_;
};

// The temporary file a write to `target` goes to first: hidden, beside the target, so that the
// rename that completes the write stays within one file system.
fs::path PartialFilePath(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    return target.parent_path() /
           ("." + target.filename().string() + "." + std::to_string(getpid()) + "-" +
            std::to_string(counter++) + ".part");
}

std::mutex protectedMutex;
fs::path protectedFolder;  // canonical, or empty

// The path with every link and every "." and ".." resolved, as far as it exists; the rest as
// written. Empty when it cannot be made absolute.
fs::path Resolved(const fs::path& file) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(fs::absolute(file, ec), ec);
    return ec ? fs::path() : resolved;
}

}  // namespace

void SetProtectedDataFolder(const fs::path& folder) {
    fs::path resolved = folder.empty() ? fs::path() : Resolved(folder);
    std::lock_guard lock(protectedMutex);
    protectedFolder = std::move(resolved);
}

bool IsInProtectedDataFolder(const fs::path& file) {
    fs::path folder;
    {
        std::lock_guard lock(protectedMutex);
        folder = protectedFolder;
    }
    if (folder.empty()) return false;
    const fs::path resolved = Resolved(file);
    // A path that cannot be resolved cannot be told apart: it is not written.
    if (resolved.empty()) return true;
    auto f = folder.begin();
    auto r = resolved.begin();
    for (; f != folder.end(); ++f, ++r)
        if (r == resolved.end() || *r != *f) return false;
    return true;
}

std::string FileProblemText(const FileProblem& problem) {
    using enum FileProblem::Kind;
    switch (problem.kind) {
        case kNone:
            return {};
        case kMissing:
            return Translate("файла нет");
        case kInaccessible:
            return TranslateFormat("файл недоступен (ошибка {})", problem.error);
        case kLink:
            return Translate("на месте файла символическая ссылка");
        case kFolder:
            return Translate("на месте файла папка");
        case kNotRegular:
            return Translate("на месте файла не обычный файл (канал или устройство)");
        case kDamaged:
            return Translate("файл повреждён или не является файлом датчика программы");
    }
    return {};
}

std::string FileErrorReason(int error) {
    switch (error) {
        case kReadOnlyTarget:
            return Translate("файл только для чтения");
        case kNotARegularFile:
            return Translate("это не обычный файл");
        case kNothingWritten:
            return Translate("файл записан не полностью");
        case kProgramDataFile:
            return Translate("это файл данных программы, его нельзя перезаписать");
        case ENOSPC:
            return Translate("нет места на устройстве");
        case EDQUOT:
            return Translate("превышена дисковая квота");
        case EFBIG:
            return Translate("файл слишком велик");
        case EACCES:
            return Translate("отказано в доступе");
        case EPERM:
            return Translate("операция не разрешена");
        case EROFS:
            return Translate("файловая система только для чтения");
        case ENOENT:
            return Translate("нет такой папки или файла");
        case ENOTDIR:
            return Translate("часть пути не является папкой");
        case EISDIR:
            return Translate("это папка");
        case ENAMETOOLONG:
            return Translate("слишком длинное имя");
        case ELOOP:
            return Translate("слишком много символических ссылок");
        case EIO:
            return Translate("ошибка ввода-вывода");
        case EPIPE:
            return Translate("читающая сторона канала закрыта");
        case EBUSY:
        case ETXTBSY:
            return Translate("файл занят");
        case EMFILE:
        case ENFILE:
            return Translate("слишком много открытых файлов");
        case ENOMEM:
            return Translate("недостаточно памяти");
        case EXDEV:
            return Translate("файл на другом устройстве");
        default:
            return TranslateFormat("системная ошибка {}", error);
    }
}

std::string FileErrorText(const FileError& error) {
    if (!error) return {};
    return TranslateFormat("Файл «{}»: {}", error.file.string(), FileErrorReason(error.error));
}

std::string WithFileError(std::string_view message, const FileError& error) {
    std::string text(message);
    if (error) text += "\n" + FileErrorText(error);
    return text;
}

FileError ReadWholeFile(const fs::path& file, size_t maxBytes, std::string& bytes) {
    bytes.clear();
    // Opened without waiting: a named pipe without a writer would hold the open (and whatever
    // lock the caller holds) for ever. What it is decides before a byte is read.
    const Descriptor descriptor(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    const int fd = descriptor.get();
    if (fd < 0) return {file, errno};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {file, errno};
    if (!S_ISREG(st.st_mode)) return {file, kNotARegularFile};
    if (static_cast<uintmax_t>(st.st_size) > maxBytes) return {file, EFBIG};
    bytes.resize(static_cast<size_t>(st.st_size) + 1);
    size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            // The file grew while it was read: at most one byte past the bound is ever held.
            if (bytes.size() > maxBytes) {
                bytes.clear();
                return {file, EFBIG};
            }
            bytes.resize(std::min(maxBytes + 1, bytes.size() * 2));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            bytes.clear();
            return {file, error};
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    if (got > maxBytes) {
        bytes.clear();
        return {file, EFBIG};
    }
    return {};
}

FileReplacement::FileReplacement(const fs::path& target, LinkAtTarget links, TargetOwner owner)
    : named_(target) {
    // Only the last part of the path decides what is replaced: links among the folders above
    // it lead the rename there as they lead any other access.
    fs::path file = target;
    for (int followed = 0;; ++followed) {
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0) {
            // A new file; for a dangling link, the file it names, as a write through it creates.
            if (errno != ENOENT) fail(errno);
            break;
        }
        // The rename puts the new file where the link stood, as it would over a file that was
        // never there: nothing is read from or written to what the link names.
        if (S_ISLNK(st.st_mode) && links == LinkAtTarget::kReplaced) break;
        if (S_ISLNK(st.st_mode)) {
            if (followed == kMaxLinks) {
                fail(ELOOP);
                break;
            }
            std::error_code ec;
            const fs::path next = fs::read_symlink(file, ec);
            if (ec) {
                fail(ec.value());
                break;
            }
            file = next.is_absolute() ? next : file.parent_path() / next;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            fail(EISDIR);
        } else if (!S_ISREG(st.st_mode)) {
            fail(kNotARegularFile);
        } else if ((st.st_mode & 0222) == 0 ||
                   ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) {
            // The permission bits count for the superuser too, who may write anything: a file
            // the user made read-only is one they do not want overwritten.
            fail(kReadOnlyTarget);
        } else {
            existed_ = true;
            mode_ = st.st_mode & 0777;
            uid_ = st.st_uid;
            gid_ = st.st_gid;
        }
        break;
    }
    target_ = file;
    partial_ = PartialFilePath(file);
    // Decided on the file that would be replaced (the link at it followed or not, as above) and
    // on the folder the temporary file would go to.
    if (owner == TargetOwner::kUser &&
        (IsInProtectedDataFolder(file) || IsInProtectedDataFolder(partial_)))
        fail(kProgramDataFile);
}

FileReplacement::~FileReplacement() {
    if (created_ && !committed_) ::unlink(partial_.c_str());
}

bool FileReplacement::fail(int error) {
    if (!error_) error_ = {named_, error};
    return false;
}

bool FileReplacement::write(std::string_view bytes) {
    if (!ok()) return false;
    if (bytes.empty()) return fail(kNothingWritten);
    // O_EXCL: never through a link or over a file someone put at the temporary name.
    Descriptor fd(::open(partial_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0) return fail(errno);
    created_ = true;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno);
        if (n == 0) return fail(EIO);
        done += static_cast<size_t>(n);
    }
    return finish(fd.release(), bytes.size());
}

bool FileReplacement::finish(int descriptor, size_t expectedSize) {
    Descriptor fd(descriptor);
    if (existed_) {
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) return fail(errno);
        // Only the superuser may give a file away, and a user only to a group of their own: a
        // file that cannot keep its owner becomes the writer's, as any new file would.
        if ((st.st_uid != uid_ || st.st_gid != gid_) && ::fchown(fd.get(), uid_, gid_) != 0 &&
            errno != EPERM)
            return fail(errno);
        if (::fchmod(fd.get(), mode_) != 0) return fail(errno);
    }
    if (::fsync(fd.get()) != 0) return fail(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return fail(errno);
    if (static_cast<uint64_t>(st.st_size) != expectedSize) return fail(kNothingWritten);
    if (fd.close() != 0) return fail(errno);
    if (::rename(partial_.c_str(), target_.c_str()) != 0) return fail(errno);
    committed_ = true;
    return true;
}

}  // namespace tv::core
