#pragma once
// Every file the program writes whole goes to disk here, whatever wrote its bytes: the exports and
// prints, and the files the program keeps of its own (Config.ini, settings templates, calibration
// tables, the update's files). Written whole to a hidden temporary file beside the target, each
// write, the flush to the disk, the size and the close checked, and only then renamed over the
// target. So a failure (a full disk, a quota, a folder that cannot be written) leaves an existing
// file as it was and nothing partial behind, and is told with the file's name and the system's
// reason.
//
// Replacing a file keeps what the user set on it: a target without write permission is refused,
// as an editor refuses it; the new file gets the old file's permissions (and, where the system
// lets us, its owner and group). A symbolic link at a file the user named is written through, the
// file it names replaced and the link kept, as a write in place through the link would do; a
// link at a file of the program's own folders is not followed: the new file takes the link's
// place and whatever it named stays untouched. A target that is not a regular file (a folder, a
// device, a pipe) is refused: renaming over it would destroy it.
#include <filesystem>
#include <string>
#include <string_view>

namespace tv::core {

// Why a file could not be written: the system's error number (errno), or one of the refusals
// below, decided before anything was written.
inline constexpr int kReadOnlyTarget = -1;   // the target has no write permission for us
inline constexpr int kNotARegularFile = -2;  // the target is a folder, a device, a pipe...
inline constexpr int kNothingWritten = -3;   // no bytes to write, or fewer on the disk than written
inline constexpr int kProgramDataFile = -4;  // the target lies in the program's data folder

struct FileError {
    std::filesystem::path file;
    int error = 0;
    explicit operator bool() const { return error != 0; }
};

// The reason of an error number in the user's language ("нет места на устройстве").
std::string FileErrorReason(int error);
// "Файл «/path/a.pdf»: нет места на устройстве"; empty without an error.
std::string FileErrorText(const FileError& error);
// What is wrong with a file of the program that an operation could not use, as the store finds it:
// missing, not to be looked at (`error` the error number), a symbolic link, a folder, no regular
// file (a named pipe, a device), or damaged or no file of the program's kind.
struct FileProblem {
    enum class Kind : uint8_t { kNone, kMissing, kInaccessible, kLink, kFolder, kNotRegular, kDamaged };
    Kind kind = Kind::kNone;
    int error = 0;
    explicit operator bool() const { return kind != Kind::kNone; }
};
// The problem in the user's words ("на месте файла папка"); empty for none.
std::string FileProblemText(const FileProblem& problem);
// A failure's message followed, on its own line, by the file and why, when that is known.
std::string WithFileError(std::string_view message, const FileError& error);

// Reads a whole file the program takes from the user (an object document, a settings template, a
// calibration file) into `bytes`. Only a regular file of at most `maxBytes` is read: a device
// (/dev/zero) or a named pipe could never end or block forever, and a file far larger than its kind
// ever is would only cost memory. Refused before anything is read: kNotARegularFile, or EFBIG for a
// larger file (also one that grows past the bound while it is read); errno when it cannot be read.
FileError ReadWholeFile(const std::filesystem::path& file, size_t maxBytes, std::string& bytes);

// What a symbolic link standing at the target is taken for.
enum class LinkAtTarget {
    kFollowed,  // a file the user named: the file the link names is replaced, the link kept
    kReplaced,  // a file of the program's own folders: the link itself gives way to the new file
};

// Who decides where a file goes.
enum class TargetOwner {
    kUser,     // a name the user gave (an export, a template, a calibration file, the settings)
    kProgram,  // a file the program keeps in its data folder of its own accord
};

// The folder of the program's data (Data: the main database, the sensor files, the backups),
// set once the program folder is known (at the start). A target of TargetOwner::kUser that lies
// in it, named there directly, through a relative path or through symbolic links, is refused with
// kProgramDataFile: an export or a template named "Base.db" would put itself in place of a
// database. Empty (the default) guards nothing.
void SetProtectedDataFolder(const std::filesystem::path& folder);
// True when `file` (its links and its relative parts resolved) lies in the protected folder.
bool IsInProtectedDataFolder(const std::filesystem::path& file);

// One replacement of a file: construct it for the target the user named (which refuses a target
// that may not be replaced), then write() the bytes. Unless the write succeeded, the destructor
// removes the temporary file.
class FileReplacement {
  public:
    explicit FileReplacement(const std::filesystem::path& target,
                             LinkAtTarget links = LinkAtTarget::kFollowed,
                             TargetOwner owner = TargetOwner::kUser);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // False once anything failed, the refusal of the target included.
    bool ok() const { return !error_; }
    const FileError& error() const { return error_; }
    // The file that is replaced: the target with its symbolic links followed.
    const std::filesystem::path& target() const { return target_; }

    // Writes `bytes` to the temporary file and replaces the target with it; no bytes is a
    // failure.
    bool write(std::string_view bytes);

  private:
    // Keeps the first error, said of the file the user named.
    bool fail(int error);
    // Gives the open temporary file the old file's permissions, flushes it to the disk, checks
    // its size, closes it and renames it over the target.
    bool finish(int fd, size_t expectedSize);

    std::filesystem::path named_;
    std::filesystem::path target_;
    std::filesystem::path partial_;
    FileError error_;
    bool existed_ = false;
    unsigned mode_ = 0;  // of the old file
    unsigned uid_ = 0, gid_ = 0;
    bool created_ = false;
    bool committed_ = false;
};

}  // namespace tv::core
