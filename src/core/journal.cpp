#include "core/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/codepage.h"
#include "core/datetime.h"
#include "core/translation.h"

namespace tv::core {

int OpenJournalFile(const std::filesystem::path& file, int flags) {
    int fd;
    do fd = ::open(file.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISREG(st.st_mode) ? errno : EINVAL;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

std::string JournalLine(std::string_view timeText, uint8_t type, std::string_view message,
                        std::string_view object, std::string_view sensor) {
    const char digit = (type >= 1 && type <= 5) ? static_cast<char>('0' + type) : '0';
    std::string line;
    line.reserve(timeText.size() + message.size() + object.size() + sensor.size() + 8);
    line.append(timeText).push_back(';');
    line.push_back(digit);
    line.push_back(';');
    line.append(object).push_back(';');
    line.append(sensor).push_back(';');
    line.append(message);
    return line;
}

Journal::~Journal() {
    stop();
}

void Journal::add(uint8_t type, std::string_view message, std::string_view object,
                  std::string_view sensor) {
    // Entries are written in the language in use: a source text of the catalogue is translated
    // here, a text the caller already translated passes unchanged. Lines already in the file
    // stay as they were written.
    std::string line =
        JournalLine(FormatDateTime(Now()), type, Translate(message), object, sensor);
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(line));
        signalled_ = true;
    }
    wake_.notify_one();
}

void Journal::start(const std::filesystem::path& file) {
    std::lock_guard lock(mutex_);
    if (writer_.joinable()) return;
    file_ = file;
    // Entries queued before the start are written on the first pass.
    signalled_ = signalled_ || !queue_.empty();
    writer_ = std::jthread([this](std::stop_token st) { run(st); });
}

void Journal::stop() {
    std::filesystem::path file;
    {
        std::lock_guard lock(mutex_);
        if (!writer_.joinable()) return;
        writer_.request_stop();
        file = file_;
    }
    wake_.notify_all();
    writer_.join();
    // The last entries (for instance the exit entry) must not be lost with the thread.
    writePending(file);
}

bool Journal::running() const {
    std::lock_guard lock(mutex_);
    return writer_.joinable();
}

std::vector<std::string> Journal::queued() const {
    std::lock_guard lock(mutex_);
    return {queue_.begin(), queue_.end()};
}

bool Journal::writePending(const std::filesystem::path& file) {
    std::lock_guard fileLock(fileMutex_);
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return true;
    }
    const int fd = OpenJournalFile(file, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0) return false;
    std::FILE* f = ::fdopen(fd, "ab");
    if (!f) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    for (;;) {
        std::string line;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) break;
            line = queue_.front();
        }
        std::string bytes = ToCp1251(line);
        bytes.push_back('\n');
        if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
            ok = false;  // the line stays queued for the next pass
            break;
        }
        std::lock_guard lock(mutex_);
        queue_.pop_front();
    }
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

void Journal::run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, stop, [this] { return signalled_; });
            if (stop.stop_requested()) return;
        }
        const bool written = writePending(file_);
        std::lock_guard lock(mutex_);
        // Manual reset after the pass. An entry that arrived after the pass emptied the queue keeps
        // the event set; lines left by a failed pass wait for the next append.
        signalled_ = written && !queue_.empty();
    }
}

Journal& ProcessJournal() {
    static Journal journal;
    return journal;
}

void AddJournalEntry(uint8_t type, std::string_view message, std::string_view object,
                     std::string_view sensor) {
    ProcessJournal().add(type, message, object, sensor);
}

}  // namespace tv::core
