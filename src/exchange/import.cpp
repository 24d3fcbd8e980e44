#include "exchange/import.h"

#include <fmt/format.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <map>

#include "core/codepage.h"
#include "store/header_vfs.h"
#include "store/objects.h"
#include "store/sensor_db.h"

namespace tv::exchange {
namespace {

namespace fs = std::filesystem;
using store::Connection;
using store::Statement;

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

// The row's texts as one key: every column's length, then its bytes, so that no two different
// rows share a key. A NULL reads as an empty text, as the text rule has it.
void RowKey(const Statement& row, int columns, std::string& key) {
    key.clear();
    for (int c = 0; c < columns; ++c) {
        const std::string_view text = row.columnAscii(c);
        const auto length = static_cast<uint32_t>(text.size());
        key.append(reinterpret_cast<const char*>(&length), sizeof length);
        key.append(text);
    }
}

std::string SelectSql(std::string_view table, const std::vector<std::string>& columns) {
    std::string list;
    for (const std::string& c : columns) list += (list.empty() ? "" : ", ") + c;
    return fmt::format("SELECT {} FROM {};", list, table);
}

std::string InsertSql(std::string_view table, const std::vector<std::string>& columns) {
    std::string list, params;
    for (size_t i = 0; i < columns.size(); ++i) {
        list += (i ? ", " : "") + columns[i];
        params += fmt::format("{}?{}", i ? ", " : "", i + 1);
    }
    return fmt::format("INSERT INTO {} ({}) VALUES ({});", table, list, params);
}

bool IsAscii(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

int64_t CountRows(Connection& db, std::string_view table) {
    int64_t count = 0;
    db.forEachRow(fmt::format("SELECT COUNT (*) FROM {};", table),
                  [&](const Statement& st) { count = st.columnInt(0); });
    return count;
}

struct ArcRow {
    int64_t lastRead = 0, lastReaded = 0, overCnt = 0;
};

// The ArcStatus rows of the serial by archive type; false when the table cannot be read.
bool ReadArcStatus(Connection& db, uint32_t serial, std::map<int64_t, ArcRow>& rows) {
    return db.forEachRow(
               "SELECT ArcType, LastRead, LastReaded, OverCnt FROM ArcStatus WHERE "
               "SNum=?1 ORDER BY ArcType;",
               [&](const Statement& st) {
                   rows.emplace(st.columnInt(0),
                                ArcRow{st.columnInt(1), st.columnInt(2), st.columnInt(3)});
               },
               int64_t{serial}) == SQLITE_OK;
}

// The file's state is newer when it has wrapped more often; at the same wrap count when it read
// further; at the same position when fewer records were left unread.
bool IsNewer(const ArcRow& file, const ArcRow& target) {
    if (file.overCnt != target.overCnt) return file.overCnt > target.overCnt;
    if (file.lastRead != target.lastRead) return file.lastRead > target.lastRead;
    return file.lastReaded < target.lastReaded;
}

}  // namespace

// ---- sensors ----

int ListImportSensors(const store::DataPaths& paths, std::vector<ImportSensor>& out) {
    out.clear();
    store::ObjectList objects;
    if (store::LoadObjects(paths, objects) != 0) return 1;
    for (const store::ObjectEntry& object : objects) {
        std::vector<store::ObjectSensor> sensors;
        if (store::LoadObjectSensors(paths, object.ID, sensors) != 0) return 1;
        for (const store::ObjectSensor& s : sensors)
            out.push_back({s.serial, s.code, fmt::format("{:06}", s.serial),
                           core::ModelName(s.code), object.Name, object.ID});
    }
    return 0;
}

// ---- file check ----

int OpenForeignSensorFile(const fs::path& file, Connection& db) {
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
    if (std::memcmp(header, store::kFileHeader.data(), store::kFileHeader.size()) != 0)
        return SQLITE_NOTADB;
    uint32_t pageSize = (header[16] << 8) | header[17];
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || !std::has_single_bit(pageSize) || size % pageSize != 0)
        return SQLITE_NOTADB;

    if (const int rc = db.open(file, store::OpenMode::kForeign); rc != SQLITE_OK) return rc;
    // Whatever a schema may run when its tables are read is refused outright.
    bool hostile = false;
    const int rc = db.forEachRow("SELECT type, sql FROM sqlite_master;", [&](const Statement& st) {
        const std::string type = st.columnText(0);
        const std::string sql = st.columnText(1);
        if (type == "trigger" || type == "view" || sql.rfind("CREATE VIRTUAL", 0) == 0)
            hostile = true;
    });
    if (rc != SQLITE_OK || hostile) {
        db.close();
        return rc != SQLITE_OK ? rc : SQLITE_NOTADB;
    }
    return SQLITE_OK;
}

ImportCheck CheckImportFile(const fs::path& file, int code) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return ImportCheck::kNotFound;
    Connection db;
    if (OpenForeignSensorFile(file, db) != SQLITE_OK) return ImportCheck::kOpenFailed;
    Statement st = db.prepare("SELECT Type FROM SensorInfo;");
    if (!st) return ImportCheck::kOutdated;
    const int rc = st.step();
    if (rc == SQLITE_ROW)
        return st.columnInt(0) == code && !st.isNull(0) ? ImportCheck::kOk
                                                        : ImportCheck::kTypeMismatch;
    return rc == SQLITE_DONE ? ImportCheck::kTypeMismatch : ImportCheck::kOpenFailed;
}

std::string ImportCheckMessage(ImportCheck check, const fs::path& file) {
    switch (check) {
        case ImportCheck::kOk:
            return {};
        case ImportCheck::kNotFound:
            return "Файл не найден.\r\nПроверьте правильность пути к файлу";
        case ImportCheck::kOpenFailed:
            return "Ошибка открытия файла.\r\nКод ошибки: 48";
        case ImportCheck::kOutdated:
            return "База данных ''" + file.string() + "''устарела.\r\nПродолжение невозможно";
        case ImportCheck::kTypeMismatch:
            return "Тип выбранного датчика не совпадает с типом данных файла.\r\nПродолжение "
                   "невозможно";
    }
    return {};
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

void RowBlock::append(const Statement& row) {
    offsets_.push_back(bytes_.size());
    for (int c = 0; c < columns_; ++c) {
        // The type first: reading a value as text may change how SQLite holds it.
        switch (row.columnType(c)) {
            case SQLITE_NULL:
                bytes_ += kNull;
                break;
            case SQLITE_INTEGER: {
                const int64_t v = row.columnInt(c);
                bytes_ += kInt;
                bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
                break;
            }
            case SQLITE_FLOAT: {
                const double v = row.columnDouble(c);
                bytes_ += kReal;
                bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
                break;
            }
            default: {
                const std::string_view raw = row.columnAscii(c);
                const std::string text = IsAscii(raw) ? std::string(raw) : core::FromCp1251(raw);
                const auto length = static_cast<uint32_t>(text.size());
                bytes_ += kText;
                bytes_.append(reinterpret_cast<const char*>(&length), sizeof length);
                bytes_ += text;
            }
        }
    }
}

void RowBlock::dropLast() {
    bytes_.resize(offsets_.back());
    offsets_.pop_back();
}

std::vector<store::SqlValue> RowBlock::values(size_t row) const {
    std::vector<store::SqlValue> out;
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
    for (const store::SqlValue& v : values(row)) {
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

std::string ArchiveDisplayName(core::ArchiveTable table) {
    switch (table) {
        case core::ArchiveTable::kFuel:
        case core::ArchiveTable::kFuelShort:
            return "Архив уровня топлива";
        case core::ArchiveTable::kRide:
            return "Архив качества вождения";
        case core::ArchiveTable::kEmer:
            return "Архив экстренных ситуаций";
        default:
            return "Общий архив";
    }
}

// ---- analysis ----

int AnalyseImport(const fs::path& target, const fs::path& file, int code, ImportPlan& plan) {
    plan = ImportPlan{code, {}};
    Connection to, from;
    if (to.open(target, store::OpenMode::kExisting) != SQLITE_OK ||
        OpenForeignSensorFile(file, from) != SQLITE_OK)
        return kImportDatabaseFailed;
    // One consistent view of each side while it is read.
    if (to.exec("BEGIN;") != SQLITE_OK || from.exec("BEGIN;") != SQLITE_OK)
        return kImportDatabaseFailed;

    std::string key;
    for (const core::ArchiveTable table : core::ArchiveTables(code)) {
        ImportArchive archive{table, ArchiveDisplayName(table), store::ArchiveColumns(table),
                              RowBlock()};
        const auto columns = static_cast<int>(archive.columns.size());
        archive.newRows = RowBlock(columns);
        const std::string name(core::ArchiveTableName(table));
        const std::string select = SelectSql(name, archive.columns);

        RowTextSet stored;
        stored.reserve(static_cast<size_t>(std::max<int64_t>(0, CountRows(to, name))));
        if (to.forEachRow(select, [&](const Statement& st) {
                RowKey(st, columns, key);
                stored.insert(key);
            }) != SQLITE_OK)
            return kImportDatabaseFailed;
        if (from.forEachRow(select, [&](const Statement& st) {
                // Copied before its texts are read, while SQLite still holds each value with its
                // stored type; taken back when the target holds it.
                archive.newRows.append(st);
                RowKey(st, columns, key);
                if (stored.contains(key)) archive.newRows.dropLast();
            }) != SQLITE_OK)
            return kImportDatabaseFailed;
        plan.archives.push_back(std::move(archive));
    }
    return 0;
}

// ---- import ----

int RunImport(const fs::path& target, const fs::path& file, uint32_t serial, const ImportPlan& plan,
              const ImportProgress& progress) {
    Connection to, from;
    if (to.open(target, store::OpenMode::kExisting) != SQLITE_OK) return kImportDatabaseFailed;
    std::map<int64_t, ArcRow> fileState;
    if (OpenForeignSensorFile(file, from) != SQLITE_OK || !ReadArcStatus(from, serial, fileState))
        fileState.clear();  // the records still go in; the state simply stays where it is
    from.close();

    store::Transaction tx(to);
    if (tx.begin() != SQLITE_OK) return kImportDatabaseFailed;
    const size_t total = plan.total();
    size_t done = 0;
    constexpr size_t kProgressStep = 4096;
    for (const ImportArchive& archive : plan.archives) {
        int rc = SQLITE_OK;
        Statement insert =
            to.prepare(InsertSql(core::ArchiveTableName(archive.table), archive.columns), &rc);
        if (!insert) return kImportWriteFailed;
        for (size_t row = 0; row < archive.newRows.size(); ++row) {
            if (archive.newRows.bind(row, insert) != SQLITE_OK || insert.run() != SQLITE_OK)
                return kImportWriteFailed;
            if (++done % kProgressStep == 0 && progress && !progress(done, total))
                return kImportWriteFailed;
        }
    }

    std::map<int64_t, ArcRow> targetState;
    if (!ReadArcStatus(to, serial, targetState)) return kImportWriteFailed;
    for (const auto& [type, row] : fileState) {
        const auto it = targetState.find(type);
        if (it != targetState.end() && !IsNewer(row, it->second)) continue;
        const int rc =
            it != targetState.end()
                ? to.exec(
                      "UPDATE ArcStatus SET LastRead=?1, LastReaded=?2, OverCnt=?3 WHERE "
                      "SNum=?4 AND ArcType=?5;",
                      row.lastRead, row.lastReaded, row.overCnt, int64_t{serial}, type)
                : to.exec("INSERT INTO ArcStatus VALUES (?1, ?2, ?3, ?4, ?5);", int64_t{serial},
                          type, row.lastRead, row.lastReaded, row.overCnt);
        if (rc != SQLITE_OK) return kImportWriteFailed;
    }
    if (tx.commit() != SQLITE_OK) return kImportWriteFailed;
    if (progress) progress(total, total);
    return 0;
}

// ---- texts ----

std::string_view NewRowsPhrase(size_t n) {
    if (n % 100 / 10 == 1) return "записей будут добавлены";
    if (n % 10 == 1) return "запись будет добавлена";
    if (n % 10 >= 2 && n % 10 <= 4) return "записи будут добавлены";
    return "записей будут добавлены";
}

std::string NewRowsLine(size_t n, std::string_view archiveName) {
    return fmt::format("{} {} в архив: {}", n, NewRowsPhrase(n), archiveName);
}

std::string ResultPhrase(size_t n) {
    if (n % 100 / 10 == 1) return fmt::format(" успешно добавлены {} записей.", n);
    if (n % 10 == 1) return fmt::format(" успешно добавлена {} запись.", n);
    if (n % 10 >= 2 && n % 10 <= 4) return fmt::format(" успешно добавлены {} записи.", n);
    return fmt::format(" успешно добавлены {} записей.", n);
}

std::string ImportResultText(int result, size_t total, std::string_view serialText) {
    constexpr std::string_view kTail =
        " Нажмите ''Завершить'' для выхода или ''В начало'' для нового импорта.";
    if (result != 0) return fmt::format("Ошибка импорта.{}", kTail);
    if (total == 0) return fmt::format("Нет данных для импорта.{}", kTail);
    return fmt::format("В базу данных датчика №{} {}{}", serialText, ResultPhrase(total), kTail);
}

}  // namespace tv::exchange
