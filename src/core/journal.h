#pragma once
// The program's journal: "Logs/Log.log", one line per entry "time;type;object;sensor;message",
// Windows-1251, LF only, never rotated. Any thread adds entries; one writer thread (TLogThread)
// appends them to the file.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tv::core {

enum JournalType : uint8_t {
    kJournalNone = 0,
    kJournalWarning = 1,   // "Внимание"
    kJournalError = 2,     // "Ошибка"
    kJournalCritical = 3,  // "Критическая ошибка"
    kJournalOk = 4,        // "OK"
    kJournalInfo = 5,      // "Информация"
    kJournalDebug = 6,     // a diagnostic note; the file keeps it as type 0
};

// Opens the journal file with `flags` (O_RDONLY, or O_WRONLY | O_APPEND | O_CREAT) as the program
// opens the files it keeps: never through a symbolic link (the lines would go wherever it
// points), never waiting (a named pipe would hold the writer, and with it the program's end, for
// ever), and only a regular file. The descriptor, or -1 with errno set (ENXIO for a pipe without
// a reader, ELOOP for a link, EINVAL for anything else that is no regular file).
int OpenJournalFile(const std::filesystem::path& file, int flags);

// One journal line without its line feed; types outside 1..5 are written as 0.
std::string JournalLine(std::string_view timeText, uint8_t type, std::string_view message,
                        std::string_view object, std::string_view sensor);

class Journal {
  public:
    Journal() = default;
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Queues an entry stamped with the current local time and wakes the writer. Never blocks on
    // the file and never fails visibly.
    void add(uint8_t type, std::string_view message, std::string_view object = "0",
             std::string_view sensor = "0");

    // Starts the writer thread on the given file (TLogThread). Entries queued before are written
    // on its first pass, in their order.
    void start(const std::filesystem::path& file);
    // Writes what is still queued, then ends the writer thread. Safe to call twice.
    void stop();

    // One writer pass on the calling thread: appends every queued line to the file. False when the
    // file could not be opened; the lines then stay queued.
    bool writePending(const std::filesystem::path& file);

    std::vector<std::string> queued() const;
    bool running() const;

  private:
    void run(std::stop_token stop);

    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    bool signalled_ = false;  // the manual-reset wake-up event
    std::deque<std::string> queue_;
    std::filesystem::path file_;
    std::mutex fileMutex_;  // one pass at a time, whether from the writer or from stop()
    std::jthread writer_;
};

// The process-wide journal that AddJournalEntry feeds.
Journal& ProcessJournal();

void AddJournalEntry(uint8_t type, std::string_view message, std::string_view object = "0",
                     std::string_view sensor = "0");

}  // namespace tv::core
