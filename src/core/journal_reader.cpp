/*
 * Turns the journal's Windows-1251 bytes back into entries. ReadJournalBytes holds the whole file
 * for ParseJournal, which hands each line ended by a line feed to ParseJournalLine.
 * ForEachJournalEntry instead streams the file in 1 MiB pieces, carrying a piece's unfinished line
 * into the next. Both read through JournalFile, which opens the file as the writer does.
 */
#include "core/journal_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/codepage.h"
#include "core/journal.h"
#include "core/translation.h"

namespace tv::core {
namespace {

// The text up to the next ";" (all of it when there is none); `rest` moves past the ";".
std::string_view NextField(std::string_view& rest) {
    const size_t semicolon = rest.find(';');
    const std::string_view field = rest.substr(0, semicolon);
    rest = semicolon == std::string_view::npos ? std::string_view{} : rest.substr(semicolon + 1);
    return field;
}

bool IsAscii(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// ASCII bytes mean the same in Windows-1251 and UTF-8, so a field with no byte of 0x80 or more is
// copied without converting.
std::string Utf8(std::string_view cp1251) {
    return IsAscii(cp1251) ? std::string(cp1251) : FromCp1251(cp1251);
}

// The journal opened for reading as the writer opens it (OpenJournalFile): a link, a pipe or a
// device in its place reads as no journal.
class JournalFile {
  public:
    explicit JournalFile(const std::filesystem::path& file)
        : fd_(OpenJournalFile(file, O_RDONLY)) {}
    ~JournalFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;
    bool open() const { return fd_ >= 0; }
    // Up to `size` bytes, fewer only at the end; 0 at the end or on a failure.
    size_t read(char* data, size_t size) {
        size_t got = 0;
        // Retries a read cut short by a signal. The end of the file or a failed read stops the
        // loop with the bytes got so far.
        while (got < size) {
            const ssize_t n = ::read(fd_, data + got, size - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        return got;
    }

  private:
    int fd_;
};

}  // namespace

std::string_view JournalTypeName(std::string_view code) {
    if (code == "1") return TranslateLater("Внимание");
    if (code == "2") return TranslateLater("Ошибка");
    if (code == "3") return TranslateLater("Критическая ошибка");
    if (code == "4") return "OK";
    if (code == "5") return TranslateLater("Информация");
    return {};
}

std::optional<std::string> ReadJournalBytes(const std::filesystem::path& file) {
    JournalFile in(file);
    if (!in.open()) return std::nullopt;
    std::string text, piece(1u << 16, '\0');
    // A read that fails part way ends the text there; only a file that gives no byte at all is
    // nullopt.
    for (size_t got; (got = in.read(piece.data(), piece.size())) > 0;) text.append(piece, 0, got);
    if (text.empty()) return std::nullopt;
    return text;
}

JournalEntry ParseJournalLine(std::string_view line,
                              const std::map<std::string, std::string>& objectNames) {
    if (line.size() > kMaxJournalLineBytes) line = line.substr(0, kMaxJournalLineBytes);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    JournalEntry e;
    e.TimeText = Utf8(line.substr(0, 19));
    e.Time = ParseDateTime(e.TimeText).value_or(0.0);
    // The fields follow the ";" after the time.
    std::string_view rest = line.size() > 19 ? line.substr(19) : std::string_view{};
    if (!rest.empty() && rest.front() == ';') rest.remove_prefix(1);
    e.TypeCode = Utf8(NextField(rest));
    e.ObjectId = Utf8(NextField(rest));
    e.Sensor = Utf8(NextField(rest));
    e.Message = Utf8(rest);
    e.TypeName = JournalTypeName(e.TypeCode);
    if (const auto it = objectNames.find(e.ObjectId); it != objectNames.end())
        e.ObjectName = it->second;
    return e;
}

std::vector<JournalEntry> ParseJournal(std::string_view cp1251,
                                       const std::map<std::string, std::string>& objectNames) {
    std::vector<JournalEntry> entries;
    // One entry per line feed. The bytes after the last feed are never parsed.
    entries.reserve(static_cast<size_t>(std::count(cp1251.begin(), cp1251.end(), '\n')));
    size_t start = 0;
    for (size_t end; (end = cp1251.find('\n', start)) != std::string_view::npos; start = end + 1)
        entries.push_back(ParseJournalLine(cp1251.substr(start, end - start), objectNames));
    return entries;
}

bool ForEachJournalEntry(const std::filesystem::path& file,
                         const std::map<std::string, std::string>& objectNames,
                         const std::function<void(JournalEntry&&)>& each, uint64_t limit,
                         uint64_t* end) {
    constexpr size_t kPiece = 1u << 20;
    if (end) *end = 0;
    JournalFile in(file);
    if (!in.open()) return false;
    std::string piece(kPiece, '\0');
    std::string line;  // the start of a line the piece before ended in
    bool cut = false;  // the line is longer than kMaxJournalLineBytes: the rest is skipped
    uint64_t read = 0, lineEnd = 0;
    while (read < limit) {
        const auto want = static_cast<size_t>(std::min<uint64_t>(kPiece, limit - read));
        const size_t got = in.read(piece.data(), want);
        if (got == 0) break;
        std::string_view rest(piece.data(), got);
        for (size_t feed; (feed = rest.find('\n')) != std::string_view::npos;
             rest.remove_prefix(feed + 1)) {
            const std::string_view tail = rest.substr(0, feed);
            // Only as much as fits under kMaxJournalLineBytes is kept: with 65,000 bytes held from
            // earlier pieces and a 1,000-byte tail, 536 are appended. Once the line is cut, the
            // tail is dropped and the shortened line is still handed over.
            if (!cut) line.append(tail.substr(0, kMaxJournalLineBytes - line.size()));
            each(ParseJournalLine(line, objectNames));
            line.clear();
            cut = false;
            // The file offset just past this feed: the bytes before this piece, plus where rest
            // begins in it, plus the line and its feed.
            lineEnd = read + static_cast<uint64_t>(rest.data() - piece.data()) + feed + 1;
        }
        if (!cut) {
            line.append(rest.substr(0, kMaxJournalLineBytes - line.size()));
            // The piece's unterminated end waits for the next piece. A line that reaches the bound
            // takes no more bytes until its feed.
            cut = line.size() == kMaxJournalLineBytes;
        }
        read += got;
    }
    if (end) *end = lineEnd;
    // Bytes after *end are a line that has no feed yet. True when any byte was read, even if no
    // whole line was.
    return read > 0;
}

}  // namespace tv::core
