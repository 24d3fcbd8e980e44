#include "store/sensor_import.h"

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "core/datetime.h"
#include "store/header_vfs.h"
#include "store/sqlite.h"

namespace tv::store {
namespace {

namespace fs = std::filesystem;

// The rows of one side, keyed by the texts of their columns, for the test "does the target hold a
// row with these texts". Keys are packed into one buffer and found through an open-addressing
// table of their indexes.
class RowTextSet {
  public:
    void reserve(size_t rows) {
        size_t capacity = 16;
        while (capacity < rows * 2) capacity *= 2;
        slots_.assign(capacity, 0);
        offsets_.reserve(rows + 1);
        if (offsets_.empty()) offsets_.push_back(0);
    }
    void insert(std::string_view key) {
        if (offsets_.empty()) offsets_.push_back(0);
        if ((offsets_.size()) * 2 > slots_.size()) grow();
        if (contains(key)) return;
        keys_.append(key);
        offsets_.push_back(keys_.size());
        place(static_cast<uint32_t>(offsets_.size() - 1));
    }
    bool contains(std::string_view key) const {
        if (slots_.empty()) return false;
        const size_t mask = slots_.size() - 1;
        for (size_t i = std::hash<std::string_view>{}(key)&mask;; i = (i + 1) & mask) {
            const uint32_t slot = slots_[i];
            if (slot == 0) return false;
            if (keyAt(slot) == key) return true;
        }
    }

  private:
    std::string_view keyAt(uint32_t slot) const {
        return std::string_view(keys_).substr(offsets_[slot - 1],
                                              offsets_[slot] - offsets_[slot - 1]);
    }
    void place(uint32_t slot) {
        const size_t mask = slots_.size() - 1;
        size_t i = std::hash<std::string_view>{}(keyAt(slot)) & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = slot;
    }
    void grow() {
        slots_.assign(std::max<size_t>(16, slots_.size() * 2), 0);
        for (uint32_t slot = 1; slot < offsets_.size(); ++slot) place(slot);
    }

    std::string keys_;
    std::vector<uint64_t> offsets_;  // key k spans offsets_[k] .. offsets_[k + 1]
    std::vector<uint32_t> slots_;    // 0 empty, otherwise key index + 1
};

// The row's values as one key: each value's kind, then its bytes (a text with its length first),
// so that no two different rows share a key. Two rows are the same record when their values are:
// "12,5", "12.5" and 12.5 in a Fuel column are one value.
void AppendKey(const SqlValue& value, std::string& key) {
    if (const auto* i = std::get_if<int64_t>(&value)) {
        key += 'I';
        key.append(reinterpret_cast<const char*>(i), sizeof *i);
    } else if (const auto* d = std::get_if<double>(&value)) {
        const double v = *d == 0.0 ? 0.0 : *d;  // -0 is 0
        key += 'R';
        key.append(reinterpret_cast<const char*>(&v), sizeof v);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        const auto length = static_cast<uint32_t>(text->size());
        key += 'T';
        key.append(reinterpret_cast<const char*>(&length), sizeof length);
        key += *text;
    } else {
        key += 'N';
    }
}

}  // namespace

// ---- file check ----

namespace {

// A folder of our own under the system's temporary folder; empty when none can be made.
fs::path MakePrivateFolder() {
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "tankview-import-XXXXXX").string();
    if (ec || mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

// SQLITE_FULL for a copy into `folder` that the disk had no room for (`needed` bytes), SQLITE_CANTOPEN
// for any other failure. The library may report a short copy as an input/output error: the room
// left tells.
int CopyFailure(const std::error_code& ec, const fs::path& folder, uintmax_t needed) {
    if (ec == std::errc::no_space_on_device || ec.value() == EDQUOT) return SQLITE_FULL;
    std::error_code spaceError;
    const fs::space_info space = fs::space(folder, spaceError);
    return !spaceError && space.available < needed ? SQLITE_FULL : SQLITE_CANTOPEN;
}

// Opens a private copy of the file, after a check of its size and header, and removes the copy's
// folder at once: the connection keeps reading the copy, the file's own folder gets no journal,
// -wal or -shm, a file or folder that is only readable reads as any other, and what was checked
// is what is read. A file in WAL mode is copied with its -wal, which is then folded into the copy.
int OpenForeignCopy(const fs::path& file, Connection& db, uintmax_t* copySize = nullptr) {
    // Size and header before SQLite sees the file: a database is whole pages of a power-of-two
    // size, starting with the program's header.
    std::error_code ec;
    const uintmax_t size = fs::file_size(file, ec);
    if (ec || !fs::is_regular_file(file, ec)) return SQLITE_CANTOPEN;
    unsigned char header[100] = {};
    {
        std::ifstream in(file, std::ios::binary);
        if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return SQLITE_NOTADB;
    }
    if (std::memcmp(header, kFileHeader.data(), kFileHeader.size()) != 0) return SQLITE_NOTADB;
    uint32_t pageSize = (header[16] << 8) | header[17];
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || !std::has_single_bit(pageSize) || size % pageSize != 0)
        return SQLITE_NOTADB;

    fs::path wal = file;
    wal += "-wal";
    // A -wal beside a file that is not in WAL mode is no part of it (SQLite would still read one
    // it finds beside the copy): it is neither copied nor read, however large it is.
    const bool walMode = header[18] == 2 || header[19] == 2;
    const bool withLog = walMode && fs::is_regular_file(wal, ec);
    if (withLog && fs::file_size(wal, ec) > ForeignLogBound(size, pageSize)) return SQLITE_TOOBIG;

    const fs::path folder = MakePrivateFolder();
    if (folder.empty()) return SQLITE_CANTOPEN;
    const fs::path copy = folder / "foreign.db";
    int rc = SQLITE_OK;
    if (!fs::copy_file(file, copy, ec))
        rc = CopyFailure(ec, folder, size);
    else if (withLog && !fs::copy_file(wal, folder / "foreign.db-wal", ec))
        rc = CopyFailure(ec, folder, fs::file_size(wal, ec));
    if (rc == SQLITE_OK && walMode) {
        // Only in the copy.
        rc = FoldWriteAheadLog(copy);
    }
    if (rc == SQLITE_OK && copySize) *copySize = fs::file_size(copy, ec);
    if (rc == SQLITE_OK) rc = db.open(copy, OpenMode::kForeign);
    fs::remove_all(folder, ec);
    return rc;
}

}  // namespace

uintmax_t ForeignLogBound(uintmax_t databaseBytes, uint32_t pageSize) {
    constexpr uintmax_t kLogHeader = 32, kFrameHeader = 24, kFoldedAfter = 1000;
    return kLogHeader + (databaseBytes / pageSize + kFoldedAfter) * (pageSize + kFrameHeader);
}

ImportCheck CheckForeignSensorFile(const fs::path& file, int code) {
    Connection db;
    if (const int rc = OpenForeignCopy(file, db); rc != SQLITE_OK)
        return rc == SQLITE_TOOBIG ? ImportCheck::kTooLarge
               : rc == SQLITE_FULL ? ImportCheck::kNoSpace
                                   : ImportCheck::kOpenFailed;
    // A file of the program's early versions has no SensorInfo (preparing runs nothing of it).
    if (!HasSensorInfo(db)) return ImportCheck::kOutdated;
    // Against every table the program makes before SensorInfo is read; then, its kind known,
    // against the tables of that kind.
    switch (CheckSensorFileSchema(db)) {
        case SchemaCheck::kOurs:
            break;
        case SchemaCheck::kForeign:
            return ImportCheck::kForeignSchema;
        case SchemaCheck::kFailed:
            return ImportCheck::kOpenFailed;
    }
    std::optional<int64_t> type;
    const int rc = ReadSensorFileType(db, type);
    if (rc != SQLITE_OK)
        return rc == SQLITE_DONE ? ImportCheck::kTypeMismatch : ImportCheck::kOpenFailed;
    if (type != code) return ImportCheck::kTypeMismatch;
    switch (CheckSensorFileSchema(db, code)) {
        case SchemaCheck::kOurs:
            return ImportCheck::kOk;
        case SchemaCheck::kForeign:
            return ImportCheck::kForeignSchema;
        case SchemaCheck::kFailed:
            break;
    }
    return ImportCheck::kOpenFailed;
}

// ---- rows ----

namespace {
enum : char { kNull = 'N', kInt = 'I', kReal = 'R', kText = 'T' };

template <typename T>
T Load(const char* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}
}  // namespace

void RowBlock::append(std::span<const SqlValue> values) {
    offsets_.push_back(bytes_.size());
    for (int c = 0; c < columns_; ++c) {
        const SqlValue& value = values[static_cast<size_t>(c)];
        if (const auto* i = std::get_if<int64_t>(&value)) {
            bytes_ += kInt;
            bytes_.append(reinterpret_cast<const char*>(i), sizeof *i);
        } else if (const auto* d = std::get_if<double>(&value)) {
            bytes_ += kReal;
            bytes_.append(reinterpret_cast<const char*>(d), sizeof *d);
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            const auto length = static_cast<uint32_t>(text->size());
            bytes_ += kText;
            bytes_.append(reinterpret_cast<const char*>(&length), sizeof length);
            bytes_ += *text;
        } else {
            bytes_ += kNull;
        }
    }
}

std::vector<SqlValue> RowBlock::values(size_t row) const {
    std::vector<SqlValue> out;
    const char* p = bytes_.data() + offsets_[row];
    for (int c = 0; c < columns_; ++c) {
        const char type = *p++;
        if (type == kInt) {
            out.emplace_back(Load<int64_t>(p));
            p += 8;
        } else if (type == kReal) {
            out.emplace_back(Load<double>(p));
            p += 8;
        } else if (type == kText) {
            const auto length = Load<uint32_t>(p);
            p += 4;
            out.emplace_back(std::string(p, length));
            p += length;
        } else {
            out.emplace_back(std::monostate{});
        }
    }
    return out;
}

std::vector<std::string> RowBlock::texts(size_t row) const {
    std::vector<std::string> out;
    for (const SqlValue& v : values(row)) {
        if (const auto* i = std::get_if<int64_t>(&v))
            out.push_back(std::to_string(*i));
        else if (const auto* d = std::get_if<double>(&v))
            out.push_back(fmt::format("{}", *d));
        else if (const auto* s = std::get_if<std::string>(&v))
            out.push_back(*s);
        else
            out.emplace_back();
    }
    return out;
}

int RowBlock::bind(size_t row, Statement& insert) const {
    const char* p = bytes_.data() + offsets_[row];
    for (int c = 0; c < columns_; ++c) {
        const char type = *p++;
        int rc = SQLITE_OK;
        if (type == kInt) {
            rc = insert.bindInt(c + 1, Load<int64_t>(p));
            p += 8;
        } else if (type == kReal) {
            rc = insert.bindDouble(c + 1, Load<double>(p));
            p += 8;
        } else if (type == kText) {
            const auto length = Load<uint32_t>(p);
            p += 4;
            rc = insert.bindText(c + 1, std::string_view(p, length));
            p += length;
        } else {
            rc = insert.bindNull(c + 1);
        }
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

size_t ImportPlan::total() const {
    size_t n = 0;
    for (const ImportArchive& a : archives) n += a.newRows.size();
    return n;
}

size_t ImportPlan::skipped() const {
    size_t n = 0;
    for (const ImportArchive& a : archives) n += a.skipped;
    return n;
}

// ---- analysis ----

namespace {

// What a column of an archive table may hold.
struct ValueRule {
    enum Kind { kDati, kInteger, kReal } kind = kReal;
    int64_t low = 0, high = 0;
};

ValueRule RuleOf(core::ArchiveTable table, const StoredColumn& column) {
    const std::string& t = column.type;
    if (t == "DATETIME") return {ValueRule::kDati};
    // The sensor sends the angle as a signed byte and the reading stores it so, whatever the
    // column declares: a file's negative angles are records like any other.
    if (column.name == "Ang" &&
        (table == core::ArchiveTable::kAngle || table == core::ArchiveTable::kExcavator))
        return {ValueRule::kInteger, -128, 255};
    if (t == "TINYINT UNSIGNED") return {ValueRule::kInteger, 0, 255};
    if (t.starts_with("TINYINT")) return {ValueRule::kInteger, -128, 127};
    if (t == "SMALLINT UNSIGNED") return {ValueRule::kInteger, 0, 65535};
    if (t.starts_with("SMALLINT")) return {ValueRule::kInteger, -32768, 32767};
    return {ValueRule::kReal};
}

// A number no sensor value needs more characters for; a longer text is no value of a record.
constexpr size_t kMaxNumberText = 32;

// A text that is one whole number, or one real number with a point or (as the Windows program
// wrote it on a Russian system) a comma.
bool ParseWhole(std::string_view text, int64_t& value) {
    if (text.size() > kMaxNumberText) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && end == text.data() + text.size();
}
bool ParseReal(std::string_view text, double& value) {
    if (text.size() > kMaxNumberText) return false;
    std::string copy(text);
    std::replace(copy.begin(), copy.end(), ',', '.');
    const auto [end, ec] = std::from_chars(copy.data(), copy.data() + copy.size(), value);
    return ec == std::errc{} && end == copy.data() + copy.size();
}

// The value of the row's column as its column holds it: a record time as its Dati text, a whole
// number, a real number; nullopt for a value the column cannot hold, or a record time outside
// `times` (when given). Asks for the type first and the text only of a text: reading a number as
// text would change how SQLite holds it.
std::optional<SqlValue> ColumnValue(const Statement& row, int column, const ValueRule& rule,
                                    const ImportTimes* times) {
    const int type = row.columnType(column);
    if (rule.kind == ValueRule::kDati) {
        if (type != SQLITE_TEXT) return std::nullopt;
        const std::string_view text = row.columnAscii(column);
        const core::DateTime t = text.size() == 19 ? core::ParseDati(text) : 0.0;
        if (t == 0.0 || (times && (t < times->earliest || t > times->latest))) return std::nullopt;
        return std::string(text);
    }
    double real = 0.0;
    int64_t whole = 0;
    switch (type) {
        case SQLITE_INTEGER:
            whole = row.columnInt(column);
            real = static_cast<double>(whole);
            break;
        case SQLITE_FLOAT:
            real = row.columnDouble(column);
            break;
        case SQLITE_TEXT:
            if (rule.kind == ValueRule::kInteger) {
                if (!ParseWhole(row.columnAscii(column), whole)) return std::nullopt;
                real = static_cast<double>(whole);
            } else if (!ParseReal(row.columnAscii(column), real)) {
                return std::nullopt;
            }
            break;
        default:  // NULL, a blob
            return std::nullopt;
    }
    if (!std::isfinite(real)) return std::nullopt;
    if (rule.kind == ValueRule::kReal) {
        if (std::fabs(real) > FLT_MAX) return std::nullopt;
        return real;
    }
    if (type == SQLITE_FLOAT) {
        if (real != std::trunc(real) || real < static_cast<double>(rule.low) ||
            real > static_cast<double>(rule.high))
            return std::nullopt;
        return static_cast<int64_t>(real);
    }
    if (whole < rule.low || whole > rule.high) return std::nullopt;
    return whole;
}

// Hands every row of the archive table (the columns of ArchiveColumns) to `row`: SQLITE_OK or the
// library's code.
template <typename Row>
int EachRow(Connection& db, core::ArchiveTable table, Row&& row) {
    int rc = SQLITE_OK;
    Statement st = SelectArchiveRows(db, table, &rc);
    if (!st) return rc;
    while ((rc = st.step()) == SQLITE_ROW) row(static_cast<const Statement&>(st));
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The least a row of n columns takes in a file: its cell pointer, the cell's payload length,
// rowid and header length, and one type byte per column (a NULL or a 0 or 1 takes no more).
constexpr uintmax_t kRowBytesBeyondColumns = 5;

}  // namespace

ImportTimes ImportTimes::around(core::DateTime now) {
    return {*core::EncodeDateTime({2000, 1, 1, 0, 0, 0, 0}), now + 1.0};
}

ImportResult PlanImport(const fs::path& target, const fs::path& file, int code, ImportPlan& plan,
                        const ImportTimes& times) {
    using enum ImportResult;
    plan = ImportPlan{code, {}};
    Connection to, from;
    uintmax_t fileSize = 0;
    if (to.open(target, OpenMode::kExisting) != SQLITE_OK ||
        OpenForeignCopy(file, from, &fileSize) != SQLITE_OK ||
        CheckSensorFileSchema(from, code) != SchemaCheck::kOurs)
        return kDatabaseFailed;
    // One consistent view of each side while it is read.
    Transaction toView(to), fromView(from);
    if (toView.beginRead() != SQLITE_OK || fromView.beginRead() != SQLITE_OK)
        return kDatabaseFailed;
    plan.fileSerial = SensorFileSerial(from);

    // What the file claims before a row of it is read: its rows cannot take more room than the
    // file has, and neither can their texts (counted below), so the plan stays within a small
    // multiple of the file's size whatever the file says.
    uintmax_t claimed = 0;
    for (const core::ArchiveTable table : core::ArchiveTables(code)) {
        const int64_t rows = CountArchiveRows(from, table);
        if (rows < 0) return kDatabaseFailed;
        claimed +=
            static_cast<uintmax_t>(rows) * (kRowBytesBeyondColumns + ArchiveColumns(table).size());
        if (claimed > fileSize) return kDatabaseFailed;
    }
    uintmax_t textBytes = 0;

    std::string key;
    std::vector<SqlValue> values;
    for (const core::ArchiveTable table : core::ArchiveTables(code)) {
        ImportArchive archive{table, {}, ArchiveColumns(table), RowBlock()};
        const auto columns = static_cast<int>(archive.columns.size());
        archive.newRows = RowBlock(columns);
        std::vector<ValueRule> rules;
        for (const StoredColumn& c : ArchiveColumnTypes(table)) rules.push_back(RuleOf(table, c));
        RowTextSet stored;
        stored.reserve(static_cast<size_t>(std::max<int64_t>(0, CountArchiveRows(to, table))));
        std::string latest;  // Dati texts order as their times do
        // The target's rows keyed by their values as well; a value that is none of its column's
        // (written by some earlier program) by its text, which no file row's key matches.
        if (EachRow(to, table, [&](const Statement& st) {
                key.clear();
                for (int c = 0; c < columns; ++c) {
                    if (auto v = ColumnValue(st, c, rules[static_cast<size_t>(c)], nullptr)) {
                        AppendKey(*v, key);
                    } else {
                        key += 'X';
                        AppendKey(std::string(st.columnAscii(c)), key);
                    }
                }
                stored.insert(key);
                if (st.columnType(0) == SQLITE_TEXT && st.columnAscii(0) > latest)
                    latest = st.columnAscii(0);
            }) != SQLITE_OK)
            return kDatabaseFailed;
        bool tooLarge = false;
        if (EachRow(from, table,
                    [&](const Statement& st) {
                        values.clear();
                        for (int c = 0; c < columns; ++c) {
                            if (st.columnType(c) == SQLITE_TEXT)
                                textBytes += st.columnAscii(c).size();
                            auto v = ColumnValue(st, c, rules[static_cast<size_t>(c)], &times);
                            if (!v) {
                                ++archive.skipped;
                                return;
                            }
                            values.push_back(std::move(*v));
                        }
                        if (textBytes > fileSize) tooLarge = true;
                        key.clear();
                        for (const SqlValue& v : values) AppendKey(v, key);
                        if (stored.contains(key)) return;
                        archive.newRows.append(values);
                        if (std::get<std::string>(values[0]) > latest) archive.bringsLater = true;
                    }) != SQLITE_OK ||
            tooLarge)
            return kDatabaseFailed;
        plan.archives.push_back(std::move(archive));
    }
    return kOk;
}

// ---- import ----

ImportResult RunImport(const fs::path& target, uint32_t serial, const ImportPlan& plan,
                       const ImportProgress& progress) {
    using enum ImportResult;
    Connection to;
    if (to.open(target, OpenMode::kExisting) != SQLITE_OK) return kDatabaseFailed;
    Transaction tx(to);
    if (tx.begin() != SQLITE_OK) return kDatabaseFailed;
    const size_t total = plan.total();
    size_t done = 0;
    constexpr size_t kProgressStep = 4096;
    for (const ImportArchive& archive : plan.archives) {
        int rc = SQLITE_OK;
        Statement insert = PrepareArchiveInsert(to, archive.table, &rc);
        if (!insert) return kWriteFailed;
        for (size_t row = 0; row < archive.newRows.size(); ++row) {
            if (archive.newRows.bind(row, insert) != SQLITE_OK || insert.run() != SQLITE_OK)
                return kWriteFailed;
            if (++done % kProgressStep == 0 && progress && !progress(done, total))
                return kWriteFailed;
        }
    }
    // The file's archive state is never taken: nothing ties it to the sensor's ring. Where the
    // file brought records later than the sensor's own, the sensor's state no longer tells which
    // of its records are stored: it is forgotten, and the next reading takes the sensor's records
    // as its status shows them, storing only those not stored yet.
    for (const ImportArchive& archive : plan.archives)
        if (archive.bringsLater &&
            ForgetArchiveState(to, int64_t{serial}, core::ArchiveNumber(archive.table)) !=
                SQLITE_OK)
            return kWriteFailed;
    if (tx.commit() != SQLITE_OK) return kWriteFailed;
    if (progress) progress(total, total);
    return kOk;
}

}  // namespace tv::store
