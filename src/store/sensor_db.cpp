/*
 * Builds, checks and reads the SQLite sensor files. Static tables set out the CREATE text of each
 * archive table, which mask bits pick which column, and how parameter numbers and report codes
 * become mask bits. CreateSensorDatabase writes the tables, the Dati indexes, the calibration,
 * ArcStatus and SensorInfo in one transaction. CheckSensorFileSchema compares an existing file
 * with these same texts, so any change to kTables changes which files count as ours. ColumnMask
 * turns numbers into a mask, and PeriodQuery with SelectPeriod turns that mask into SELECT
 * statements. The other functions read and write archive state, block start, calibration points
 * and record times through a Connection.
 */
#include "store/sensor_db.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "core/translation.h"

namespace tv::store {
namespace {

using K = core::SensorKind;
using T = core::ArchiveTable;

// One archive table: its id, and the column list exactly as it follows the table name in CREATE
// TABLE.
struct TableDef {
    core::ArchiveTable id;
    const char* columns;
    // The short Fuel table has always been created without the final semicolon; kept as it is,
    // since the CREATE text is what the file keeps in its schema.
    bool semicolon;
};

// CheckSensorFileSchema compares files against these texts after normalising them, so editing a
// type or a column here makes existing files look foreign. No type may contain a comma, because
// ArchiveInsertSql and ParseColumns split the list on commas.
constexpr TableDef kTables[] = {
    {T::kFuel,
     "(Dati DATETIME, Temper TINYINT, Tan TINYINT UNSIGNED, Kren TINYINT UNSIGNED, Fuel FLOAT)",
     true},
    {T::kFuelShort, "(Dati DATETIME, Temper TINYINT, Fuel FLOAT)", false},
    {T::kRide,
     "(Dati DATETIME, Move TINYINT UNSIGNED, Hole SMALLINT UNSIGNED, Boost SMALLINT UNSIGNED, "
     "Brake SMALLINT UNSIGNED, Turn SMALLINT UNSIGNED)",
     true},
    {T::kEmer, "(Dati DATETIME, Code TINYINT UNSIGNED)", true},
    {T::kPassenger, "(Dati DATETIME, State TINYINT UNSIGNED)", true},
    {T::kAngle, "(Dati DATETIME, Ang TINYINT UNSIGNED, State TINYINT UNSIGNED)", true},
    {T::kTrash, "(Dati DATETIME, State TINYINT UNSIGNED)", true},
    {T::kTemper, "(Dati DATETIME, Temper TINYINT SIGNED, State TINYINT UNSIGNED)", true},
    {T::kDiscret, "(Dati DATETIME, Temper TINYINT SIGNED, State TINYINT UNSIGNED)", true},
    {T::kExcavator, "(Dati DATETIME, Ang TINYINT UNSIGNED, State TINYINT UNSIGNED)", true},
    {T::kDetector, "(Dati DATETIME, State TINYINT UNSIGNED)", true},
    {T::kRotate, "(Dati DATETIME, Rot SMALLINT SIGNED, State TINYINT UNSIGNED)", true},
    {T::kMoto, "(Dati DATETIME, State TINYINT UNSIGNED)", true},
};

// Linear search; the table must be listed in kTables, since the found position is dereferenced
// without a check against the end.
const TableDef& Def(core::ArchiveTable t) {
    return *std::find_if(std::begin(kTables), std::end(kTables),
                         [t](const TableDef& d) { return d.id == t; });
}

// Which mask bits select which column of which archive table. A column is wanted when any of its
// bits is set; the rows of one table are in the column order of the query.
struct MaskColumn {
    // Together with table, decides which entries PeriodQuery looks at; the same bit means
    // different columns for different kinds.
    core::SensorKind kind;
    core::ArchiveTable table;
    uint16_t bits;
    const char* column;
};

// Kinds reuse bits: 0x004 is Move for kFuelLevel but Boost for kDrivingQuality. Fuel and FuelShort
// share 0x001 and 0x002. An entry with several bits, such as 0x006, selects its column when either
// bit is set. Within one table, PeriodQuery appends columns in this order, so kFuelLevel with mask
// 0x003 on Fuel gives "Dati, Fuel, Temper".
constexpr MaskColumn kMaskColumns[] = {
    {K::kFuelLevel, T::kFuel, 0x001, "Fuel"},
    {K::kFuelLevel, T::kFuel, 0x002, "Temper"},
    {K::kFuelLevel, T::kFuel, 0x100, "Tan"},
    {K::kFuelLevel, T::kFuel, 0x200, "Kren"},
    {K::kFuelLevel, T::kRide, 0x004, "Move"},
    {K::kFuelLevel, T::kRide, 0x008, "Hole"},
    {K::kFuelLevel, T::kRide, 0x010, "Boost"},
    {K::kFuelLevel, T::kRide, 0x020, "Brake"},
    {K::kFuelLevel, T::kRide, 0x040, "Turn"},
    {K::kFuelLevel, T::kEmer, 0x080, "Code"},
    {K::kFuelLevel, T::kFuelShort, 0x001, "Fuel"},
    {K::kFuelLevel, T::kFuelShort, 0x002, "Temper"},
    {K::kDrivingQuality, T::kRide, 0x001, "Move"},
    {K::kDrivingQuality, T::kRide, 0x002, "Hole"},
    {K::kDrivingQuality, T::kRide, 0x004, "Boost"},
    {K::kDrivingQuality, T::kRide, 0x008, "Brake"},
    {K::kDrivingQuality, T::kRide, 0x010, "Turn"},
    {K::kDrivingQuality, T::kEmer, 0x020, "Code"},
    {K::kPassenger, T::kPassenger, 0x001, "State"},
    {K::kTilt, T::kAngle, 0x001, "Ang"},
    {K::kTilt, T::kAngle, 0x006, "State"},
    {K::kExcavator, T::kExcavator, 0x001, "Ang"},
    {K::kExcavator, T::kExcavator, 0x006, "State"},
    {K::kTemperature, T::kTemper, 0x001, "Temper"},
    {K::kTemperature, T::kTemper, 0x006, "State"},
    {K::kDiscreteInput, T::kDiscret, 0x001, "Temper"},
    {K::kDiscreteInput, T::kDiscret, 0x01E, "State"},
    {K::kRotation, T::kRotate, 0x001, "Rot"},
    {K::kRotation, T::kRotate, 0x006, "State"},
    {K::kContainer, T::kTrash, 0x001, "State"},
    {K::kJammerDetector, T::kDetector, 0x001, "State"},
    {K::kEngineHours, T::kMoto, 0x001, "State"},
};

// How parameter numbers map to mask bits.
enum class ParamBits {
    kOwnBit,        // parameter n → bit n-1
    kOutputStates,  // 1 → bit 0; every output or input state → bit 1 (one State column)
    kFirstOnly,     // only parameter 1 → bit 0
};

struct KindBits {
    core::SensorKind kind;
    ParamBits params;
};

// A kind with no entry here gets a zero mask from the parameter path of ColumnMask.
constexpr KindBits kParamBits[] = {
    {K::kFuelLevel, ParamBits::kOwnBit},           {K::kDrivingQuality, ParamBits::kOwnBit},
    {K::kPassenger, ParamBits::kOwnBit},           {K::kTilt, ParamBits::kOutputStates},
    {K::kExcavator, ParamBits::kOutputStates},     {K::kTemperature, ParamBits::kOutputStates},
    {K::kDiscreteInput, ParamBits::kOutputStates}, {K::kRotation, ParamBits::kOutputStates},
    {K::kContainer, ParamBits::kFirstOnly},        {K::kJammerDetector, ParamBits::kFirstOnly},
    {K::kEngineHours, ParamBits::kFirstOnly},
};

// The columns each report kind needs.
struct ReportBits {
    core::SensorKind kind;
    int repCode;
    uint16_t bits;
};

// ColumnMask ORs every entry whose kind and code match. For example, kFuelLevel report 3 gives
// 0x0F8, which kMaskColumns turns into Hole, Boost, Brake and Turn from Ride plus Code from Emer.
constexpr ReportBits kReportBits[] = {
    {K::kFuelLevel, 1, 0x004},      {K::kFuelLevel, 2, 0x001},      {K::kFuelLevel, 3, 0x0F8},
    {K::kDrivingQuality, 1, 0x001}, {K::kDrivingQuality, 3, 0x03E}, {K::kPassenger, 1, 0x001},
    {K::kPassenger, 2, 0x002},      {K::kTilt, 1, 0x003},           {K::kTilt, 2, 0x002},
    {K::kTilt, 3, 0x002},           {K::kExcavator, 1, 0x003},      {K::kExcavator, 2, 0x002},
    {K::kExcavator, 3, 0x002},      {K::kTemperature, 1, 0x003},    {K::kTemperature, 2, 0x002},
    {K::kTemperature, 3, 0x002},    {K::kDiscreteInput, 1, 0x003},  {K::kDiscreteInput, 2, 0x002},
    {K::kDiscreteInput, 3, 0x002},  {K::kRotation, 1, 0x003},       {K::kRotation, 2, 0x002},
    {K::kRotation, 3, 0x002},       {K::kContainer, 1, 0x001},      {K::kJammerDetector, 1, 0x001},
    {K::kEngineHours, 1, 0x001},
};

// The 1..16 range keeps the shift inside 16 bits. Examples: kOwnBit 4 gives 0x008, kOutputStates 5
// gives 0x002, and kFirstOnly 2 gives 0.
uint16_t ParameterBit(ParamBits rule, int number) {
    if (number < 1 || number > 16) return 0;
    switch (rule) {
        case ParamBits::kOwnBit:
            return static_cast<uint16_t>(1u << (number - 1));
        case ParamBits::kOutputStates:
            return number == 1 ? 0x001 : 0x002;
        case ParamBits::kFirstOnly:
            return number == 1 ? 0x001 : 0;
    }
    // Reached only for a rule value outside the enum.
    return 0;
}

// Each liter value is rounded to one decimal before binding (12.34 becomes 12.3). After the first
// failure, whether in prepare, bind or run, the remaining points are skipped and that code is
// returned.
int InsertPoints(Connection& db, std::span<const CalibrationPoint> points,
                 std::string_view schema = "main") {
    int rc = SQLITE_OK;
    Statement insert =
        db.prepare(fmt::format("INSERT INTO {}.TarTable VALUES (?1, ?2);", schema), &rc);
    for (const CalibrationPoint& p : points) {
        if (rc == SQLITE_OK) rc = insert.bindAll(p.raw, std::round(p.liter * 10.0) / 10.0);
        if (rc == SQLITE_OK) rc = insert.run();
    }
    return rc;
}

}  // namespace

// The serial is zero-padded to six digits (42 becomes 000042) after FileCode(code); a serial above
// 999999 simply gets more digits.
std::string SensorFileName(int code, uint32_t serial) {
    return fmt::format("{}{:06}.db", core::FileCode(code), serial);
}

std::filesystem::path SensorFilePath(const DataPaths& paths, int code, uint32_t serial) {
    return paths.sensors() / SensorFileName(code, serial);
}

// Each call passes the caption through core::Translate; a column with no caption comes back as its
// own name.
std::string ArchiveColumnCaption(std::string_view column) {
    using core::TranslateLater;
    constexpr std::pair<std::string_view, std::string_view> kCaptions[] = {
        {"Dati", TranslateLater("Время")},
        {"Temper", TranslateLater("Температура")},
        {"Tan", TranslateLater("Угол тангажа")},
        {"Kren", TranslateLater("Угол крена")},
        {"Fuel", TranslateLater("Уровень топлива")},
        {"Move", TranslateLater("Движение")},
        {"Hole", TranslateLater("Попадание в ямы")},
        {"Boost", TranslateLater("Резкое ускорение")},
        {"Brake", TranslateLater("Резкое торможение")},
        {"Turn", TranslateLater("Резкий поворот")},
        {"Code", TranslateLater("Опрокидывание")},
        {"State", TranslateLater("Состояние")},
        {"Ang", TranslateLater("Угол наклона")},
        {"Rot", TranslateLater("Скорость вращения")},
    };
    for (const auto& [name, caption] : kCaptions)
        if (name == column) return core::Translate(caption);
    return std::string(column);
}

// Column names are taken from the kTables text. Parsing starts after "(" and each name ends at a
// space, comma or ")". The next name starts two characters after a comma, which relies on the ", "
// separator. For example, Emer gives {"Dati", "Code"}.
std::vector<std::string> ArchiveColumns(core::ArchiveTable table) {
    // "(Dati DATETIME, Temper TINYINT, ...)": the first word of each comma-separated piece.
    std::vector<std::string> names;
    const std::string_view text(Def(table).columns);
    size_t pos = 1;
    while (pos < text.size()) {
        const size_t end = text.find_first_of(" ,)", pos);
        names.emplace_back(text.substr(pos, end - pos));
        const size_t comma = text.find(',', end);
        if (comma == std::string_view::npos) break;
        pos = comma + 2;
    }
    return names;
}

std::string ArchiveInsertSql(core::ArchiveTable table) {
    const TableDef& d = Def(table);
    // The column count is the number of commas plus one; Angle has two commas, so it gets three
    // placeholders.
    const auto columns = std::count(d.columns, d.columns + std::strlen(d.columns), ',') + 1;
    std::string sql = fmt::format("INSERT INTO {} VALUES (", core::ArchiveTableName(table));
    // Produces "?1, ?2, ?3" for three columns, the values bound by position in table order.
    for (int i = 1; i <= columns; ++i) sql += fmt::format("{}?{}", i > 1 ? ", " : "", i);
    return sql + ");";
}

// The index picks among ArchiveTables(code), and a single-table kind ignores it. For a three-table
// kind, index 3 yields the TarTable CREATE. Any other out-of-range index yields an empty string.
std::string CreateTableSql(int code, int index) {
    const auto tables = core::ArchiveTables(code);
    if (tables.empty()) return {};
    if (tables.size() == 1) index = 0;
    if (index == 3 && tables.size() == 3) return std::string(kCreateTarTableSql);
    if (index < 0 || index >= static_cast<int>(tables.size())) return {};
    const TableDef& d = Def(tables[index]);
    return fmt::format("CREATE TABLE {} {}{}", core::ArchiveTableName(tables[index]), d.columns,
                       d.semicolon ? ";" : "");
}

// The index is named after its table, such as "RideDati". The row-span query names it in INDEXED
// BY, and the schema check accepts indexes only of this name and form. IF NOT EXISTS lets the
// statement run again on files that already have the index.
std::string CreateDatiIndexSql(core::ArchiveTable table) {
    return fmt::format("CREATE INDEX IF NOT EXISTS {0}Dati ON {0} (Dati);",
                       core::ArchiveTableName(table));
}

// Stops at the first table whose index fails and returns that code.
int EnsureDatiIndexes(Connection& db, int code) {
    for (core::ArchiveTable table : core::ArchiveTables(code))
        if (const int rc = db.exec(CreateDatiIndexSql(table)); rc != SQLITE_OK) return rc;
    return SQLITE_OK;
}

// Every step runs inside one transaction, and each early return leaves before commit. The order
// is: archive tables, Dati indexes, TarTable (for fuel codes given points), ArcStatus, then
// SensorInfo holding the serial, the code and kSensorFileVersion. A failed commit is reported as
// kTablesFailed.
SensorFileResult CreateSensorDatabase(const std::filesystem::path& file, int code, uint32_t serial,
                                      std::span<const CalibrationPoint> points) {
    using enum SensorFileResult;
    Connection db;
    if (db.open(file) != SQLITE_OK) return kOpenFailed;
    Transaction tx(db);
    if (tx.begin() != SQLITE_OK) return kTablesFailed;
    for (int i = 0; i < core::TableCount(code); ++i)
        if (db.exec(CreateTableSql(code, i)) != SQLITE_OK) return kTablesFailed;
    if (EnsureDatiIndexes(db, code) != SQLITE_OK) return kTablesFailed;
    // A fuel file made without points has no TarTable, so ReadSensorCalibration later reports
    // kNoTable for it.
    if (core::IsFuelCode(code) && !points.empty()) {
        if (db.exec(kCreateTarTableSql) != SQLITE_OK || InsertPoints(db, points) != SQLITE_OK)
            return kCalibrationFailed;
    }
    if (db.exec(kCreateArcStatusSql) != SQLITE_OK) return kArcStatusFailed;
    if (db.exec(kCreateSensorInfoSql) != SQLITE_OK ||
        db.exec(kInsertSensorInfoSql, serial, code, kSensorFileVersion) != SQLITE_OK)
        return kInfoFailed;
    return tx.commit() == SQLITE_OK ? kOk : kTablesFailed;
}

// The schema name lets this write into an attached database. The caller supplies any transaction.
// A missing TarTable is created with the schema prefix inserted right after the leading "CREATE
// TABLE ", so kCreateTarTableSql must begin with exactly that text. The old rows are then deleted,
// so the table ends up holding only the given points.
CalibrationWriteResult WriteCalibrationInto(Connection& db, std::string_view schema,
                                            std::span<const CalibrationPoint> points) {
    using enum CalibrationWriteResult;
    switch (db.probe(fmt::format("SELECT * FROM {}.TarTable;", schema))) {
        case Probe::kPresent:
            break;
        case Probe::kMissing: {
            std::string create(kCreateTarTableSql);
            create.insert(std::string_view("CREATE TABLE ").size(), std::string(schema) + ".");
            if (db.exec(create) != SQLITE_OK) return kTableFailed;
            break;
        }
        case Probe::kFailed:
            return kTableFailed;
    }
    if (db.exec(fmt::format("DELETE FROM {}.TarTable;", schema)) != SQLITE_OK) return kTableFailed;
    if (InsertPoints(db, points, schema) != SQLITE_OK) return kPointFailed;
    return kOk;
}

// The write runs in its own transaction on an existing file; a failed begin or commit is reported
// as kBeginFailed.
CalibrationWriteResult WriteCalibration(const std::filesystem::path& file,
                                        std::span<const CalibrationPoint> points) {
    using enum CalibrationWriteResult;
    Connection db;
    if (db.open(file, OpenMode::kExisting) != SQLITE_OK) return kOpenFailed;
    Transaction tx(db);
    if (tx.begin() != SQLITE_OK) return kBeginFailed;
    if (const CalibrationWriteResult rc = WriteCalibrationInto(db, "main", points); rc != kOk)
        return rc;
    return tx.commit() == SQLITE_OK ? kOk : kBeginFailed;
}

namespace {

// "(Dati DATETIME, Temper TINYINT, ...)" → its columns.
std::vector<StoredColumn> ParseColumns(std::string_view definition) {
    std::vector<StoredColumn> columns;
    // The column list is the text between the first "(" and the last ")"; without both, the list
    // is empty.
    const size_t open = definition.find('('), close = definition.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return columns;
    std::string_view rest = definition.substr(open + 1, close - open - 1);
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        std::string_view piece = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
        // Each piece is split at its first space into name and type, so " Tan TINYINT UNSIGNED"
        // becomes {"Tan", "TINYINT UNSIGNED"}. A piece without a space gets an empty type.
        const size_t space = piece.find(' ');
        columns.push_back({std::string(piece.substr(0, space)),
                           space == std::string_view::npos ? std::string()
                                                           : std::string(piece.substr(space + 1))});
    }
    return columns;
}

// A CREATE text as SQLite reads it: case folded, every run of blanks one space, none beside the
// punctuation, no final semicolon. Two texts equal in this form define the same thing; tokens
// never merge, since only blanks beside punctuation go.
std::string NormalisedSql(std::string_view sql) {
    std::string out;
    bool blank = false;
    auto punctuation = [](char c) { return c == '(' || c == ')' || c == ',' || c == ';'; };
    for (const char c : sql) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            blank = true;
            continue;
        }
        // A blank is kept as a single space only between two non-punctuation characters. So
        // "CREATE TABLE Ride (Dati DATETIME, Move ...);" becomes "create table ride(dati
        // datetime,move ..." with the final semicolon removed below.
        if (blank && !out.empty() && !punctuation(out.back()) && !punctuation(c)) out += ' ';
        blank = false;
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    while (!out.empty() && out.back() == ';') out.pop_back();
    return out;
}

// The definitions a table of that name may have in a file of the program (Fuel has two).
std::vector<std::string> TableDefinitions(std::string_view name) {
    // The texts here carry no semicolon; NormalisedSql strips a final one, so both forms in a file
    // match. An unknown name gives an empty list, which the schema check treats as foreign.
    std::vector<std::string> out;
    for (const TableDef& d : kTables)
        if (core::ArchiveTableName(d.id) == name)
            out.push_back(fmt::format("CREATE TABLE {} {}", name, d.columns));
    if (name == "TarTable") out.emplace_back(kCreateTarTableSql);
    if (name == "ArcStatus") out.emplace_back(kCreateArcStatusSql);
    if (name == "SensorInfo") out.emplace_back(kCreateSensorInfoSql);
    if (name == "ArcStart") out.emplace_back(kCreateArcStartSql);
    return out;
}

// The table's columns as SQLite sees them match the definition: names, declared types, nothing
// hidden or generated, no default, no key, no NOT NULL.
bool ColumnsMatch(Connection& db, std::string_view name, const std::string& definition) {
    const std::vector<StoredColumn> expected = ParseColumns(definition);
    size_t i = 0;
    bool same = true;
    const int rc = db.forEachRow(
        "SELECT name, type, \"notnull\", dflt_value IS NULL, pk, hidden FROM "
        "pragma_table_xinfo(?1);",
        [&](const Statement& st) {
            if (i >= expected.size() || st.columnText(0) != expected[i].name ||
                NormalisedSql(st.columnText(1)) != NormalisedSql(expected[i].type) ||
                st.columnInt(2) != 0 || st.columnInt(3) != 1 || st.columnInt(4) != 0 ||
                st.columnInt(5) != 0)
                same = false;
            ++i;
        },
        std::string(name));
    return rc == SQLITE_OK && same && i == expected.size();
}

}  // namespace

// Applies the same parser to the kTables text, so names and types follow the CREATE order.
std::vector<StoredColumn> ArchiveColumnTypes(core::ArchiveTable table) {
    return ParseColumns(Def(table).columns);
}

// All of sqlite_master is read first. Every table must match one known definition, both by
// normalised CREATE text and by its columns. With a nonzero code, archive tables of other kinds,
// and TarTable on a non-fuel code, are foreign. Every non-table entry must be an archive table's
// own Dati index, so views, triggers and automatic indexes (which have no sql) are foreign. Code 0
// skips the checks that depend on the kind and the required-table check.
SchemaCheck CheckSensorFileSchema(Connection& db, int code) {
    struct Entry {
        std::string type, name, table, sql;
        bool hasSql;
    };
    std::vector<Entry> entries;
    const int rc = db.forEachRow(
        "SELECT type, name, tbl_name, sql, sql IS NOT NULL FROM "
        "sqlite_master;",
        [&](const Statement& st) {
            entries.push_back({st.columnText(0), st.columnText(1), st.columnText(2),
                               st.columnText(3), st.columnInt(4) != 0});
        });
    if (rc != SQLITE_OK) return SchemaCheck::kFailed;

    const auto codeTables = core::ArchiveTables(code);
    auto isCodeTable = [&](std::string_view name) {
        return std::any_of(codeTables.begin(), codeTables.end(),
                           [&](core::ArchiveTable t) { return core::ArchiveTableName(t) == name; });
    };
    auto isArchiveTable = [](std::string_view name) {
        return std::any_of(std::begin(kTables), std::end(kTables),
                           [&](const TableDef& d) { return core::ArchiveTableName(d.id) == name; });
    };
    std::vector<std::string> tables;
    for (const Entry& e : entries) {
        if (e.type != "table") continue;
        const std::vector<std::string> definitions = TableDefinitions(e.name);
        const auto definition =
            std::find_if(definitions.begin(), definitions.end(), [&](const std::string& d) {
                return e.hasSql && NormalisedSql(d) == NormalisedSql(e.sql);
            });
        if (definition == definitions.end() || !ColumnsMatch(db, e.name, *definition))
            return SchemaCheck::kForeign;
        if (code != 0 && isArchiveTable(e.name) && !isCodeTable(e.name))
            return SchemaCheck::kForeign;
        if (code != 0 && e.name == "TarTable" && !core::IsFuelCode(code))
            return SchemaCheck::kForeign;
        tables.push_back(e.name);
    }
    for (const Entry& e : entries) {
        if (e.type == "table") continue;
        // An index on an expression or with a WHERE names functions of its own: only ours.
        if (e.type != "index" || !e.hasSql || !isArchiveTable(e.table) ||
            e.name != e.table + "Dati" ||
            NormalisedSql(e.sql) !=
                NormalisedSql(fmt::format("CREATE INDEX {0}Dati ON {0} (Dati)", e.table)))
            return SchemaCheck::kForeign;
    }
    // A file of a known code must hold SensorInfo and every archive table of its kind. Other
    // tables such as TarTable, ArcStatus and ArcStart are optional.
    if (code != 0) {
        auto present = [&](std::string_view name) {
            return std::find(tables.begin(), tables.end(), name) != tables.end();
        };
        if (!present("SensorInfo")) return SchemaCheck::kForeign;
        for (const core::ArchiveTable t : codeTables)
            if (!present(core::ArchiveTableName(t))) return SchemaCheck::kForeign;
    }
    return SchemaCheck::kOurs;
}

// The report path ORs kReportBits for the kind and each code. The parameter path ORs ParameterBit
// for each number. For example, kTemperature with parameters {1, 3} gives 0x001|0x002 = 0x003,
// which selects Temper and State. Unknown numbers add nothing.
uint16_t ColumnMask(int code, std::span<const int> numbers, bool forReports) {
    const core::SensorKind kind = core::KindOf(code);
    uint16_t mask = 0;
    for (int n : numbers) {
        if (forReports) {
            for (const ReportBits& r : kReportBits)
                if (r.kind == kind && r.repCode == n) mask |= r.bits;
        } else {
            for (const KindBits& k : kParamBits)
                if (k.kind == kind) mask |= ParameterBit(k.params, n);
        }
    }
    return mask;
}

BoundSql PeriodQuery(int code, int archive, uint16_t mask, std::string_view fromDati,
                     std::string_view toDati, PeriodSelect select) {
    // The bounds are bound as ?1 and ?2 and compared as the stored Dati text, inclusive at both
    // ends, so Dati text must sort in time order.
    const auto tables = core::ArchiveTables(code);
    // The kinds with one table answer to any archive number.
    const auto table =
        tables.size() == 1
            ? tables.begin()
            : std::find_if(tables.begin(), tables.end(), [archive](core::ArchiveTable t) {
                  return core::ArchiveNumber(t) == archive;
              });
    // An empty BoundSql means there is nothing to read, and SelectPeriod passes it on as an empty
    // statement with SQLITE_OK.
    if (table == tables.end()) return {};
    const std::string_view name = core::ArchiveTableName(*table);
    BoundSql q;
    q.values = {std::string(fromDati), std::string(toDati)};
    // The count and span shapes ignore the mask; only the row shape needs at least one selected
    // column.
    if (select == PeriodSelect::kCount) {
        q.sql = fmt::format("SELECT COUNT (*) FROM {} WHERE Dati BETWEEN ?1 AND ?2;", name);
        return q;
    }
    // The span is the last rowid in range minus the first plus one, so rowids 101..150 give 50. It
    // matches the row count only while the rows in range have consecutive rowids in Dati order. It
    // fails to prepare without the Dati index, and PeriodRowSpan then falls back to COUNT.
    if (select == PeriodSelect::kRowidSpan) {
        q.sql = fmt::format(
            "SELECT (SELECT rowid FROM {0} INDEXED BY {0}Dati WHERE Dati BETWEEN ?1 AND ?2 ORDER "
            "BY "
            "Dati DESC LIMIT 1) - (SELECT rowid FROM {0} INDEXED BY {0}Dati WHERE Dati BETWEEN ?1 "
            "AND ?2 ORDER BY Dati LIMIT 1) + 1;",
            name);
        return q;
    }
    std::string columns;
    for (const MaskColumn& c : kMaskColumns)
        if (c.kind == core::KindOf(code) && c.table == *table && (mask & c.bits))
            columns += fmt::format(", {}", c.column);
    // A mask that selects no column of this table gives an empty query rather than a SELECT of
    // Dati alone.
    if (columns.empty()) return {};
    q.sql = fmt::format("SELECT Dati{} FROM {} WHERE Dati BETWEEN ?1 AND ?2 ORDER BY Dati;",
                        columns, name);
    return q;
}

// With both sensors the columns are "Up, Down, RUp, RDown, FWindow, PsgInt"; with neither, the
// query is empty.
BoundSql ObjConfigQuery(bool hasFuelSensor, bool hasPassengerSensor, int64_t objectId) {
    std::string columns;
    if (hasFuelSensor) columns = "Up, Down, RUp, RDown, FWindow";
    if (hasPassengerSensor) columns += columns.empty() ? "PsgInt" : ", PsgInt";
    if (columns.empty()) return {};
    return {fmt::format("SELECT {} FROM ObjConfig WHERE ObjID=?1;", columns), {objectId}};
}

BoundSql FuelEventsQuery(int64_t objectId) {
    return {"SELECT Rules FROM ObjFuelRules WHERE ObjID=?1;", {objectId}};
}

// Returns -1 when the query fails, when there is no row, or when SNum is not an integer within
// 0..UINT32_MAX. Only the first row is looked at.
int64_t SensorFileSerial(Connection& db) {
    int64_t serial = -1;
    db.forEachRow("SELECT SNum FROM SensorInfo LIMIT 1;", [&](const Statement& st) {
        if (st.columnType(0) == SQLITE_INTEGER && st.columnInt(0) >= 0 &&
            st.columnInt(0) <= UINT32_MAX)
            serial = st.columnInt(0);
    });
    return serial;
}

// Only integer 0 or 1 is accepted; other values, and no row, give nullopt. If several rows match
// the serial, the last accepted one wins.
std::optional<int> ReadBlockStart(Connection& db, int64_t serial) {
    // A file without the table fails the query and has nothing learned.
    std::optional<int> start;
    db.forEachRow(
        "SELECT BlockStart FROM ArcStart WHERE SNum=?1;",
        [&](const Statement& st) {
            if (st.columnType(0) == SQLITE_INTEGER &&
                (st.columnInt(0) == 0 || st.columnInt(0) == 1))
                start = static_cast<int>(st.columnInt(0));
        },
        serial);
    return start;
}

// The row for the serial is replaced by deleting and then inserting. The caller supplies any
// transaction that should join the two. A failed probe is reported as SQLITE_ERROR.
int WriteBlockStart(Connection& db, int64_t serial, int blockStart) {
    // Made with the very text the schema check of an imported file expects.
    switch (db.probe("SELECT * FROM ArcStart;")) {
        case Probe::kPresent:
            break;
        case Probe::kMissing:
            if (int rc = db.exec(kCreateArcStartSql); rc != SQLITE_OK) return rc;
            break;
        case Probe::kFailed:
            return SQLITE_ERROR;
    }
    if (int rc = db.exec("DELETE FROM ArcStart WHERE SNum=?1;", serial); rc != SQLITE_OK) return rc;
    return db.exec("INSERT INTO ArcStart VALUES (?1, ?2);", serial, int64_t{blockStart});
}

}  // namespace tv::store

namespace tv::store {

// True when the statement prepares, that is, when a SensorInfo table with a Type column exists; no
// row is read.
bool HasSensorInfo(Connection& db) {
    return static_cast<bool>(db.prepare("SELECT Type FROM SensorInfo;"));
}

// type stays empty when the value is not an integer. An empty table returns SQLITE_DONE rather
// than SQLITE_OK.
int ReadSensorFileType(Connection& db, std::optional<int64_t>& type) {
    type.reset();
    int rc = SQLITE_OK;
    Statement st = db.prepare("SELECT Type FROM SensorInfo;", &rc);
    if (!st) return rc;
    rc = st.step();
    if (rc != SQLITE_ROW) return rc;
    if (st.columnType(0) == SQLITE_INTEGER) type = st.columnInt(0);
    return SQLITE_OK;
}

// ---- archive state ----

int ReadArchiveStates(Connection& db, int64_t serial, std::vector<ArchiveState>& out,
                      bool sensorValuesOnly) {
    // Rows are appended as they are read, so a query that fails midway leaves the rows read before
    // the failure.
    out.clear();
    // The largest value a sensor gives each column: archive type, write position, unread count,
    // wrap count (four bits of its archive status).
    constexpr int64_t kMax[] = {3, 65535, 65535, 15};
    return db.forEachRow(
        "SELECT ArcType, LastRead, LastReaded, OverCnt FROM ArcStatus WHERE SNum=?1 ORDER BY "
        "ArcType;",
        [&](const Statement& st) {
            // With sensorValuesOnly, any row with a non-integer value or a value out of range is
            // skipped. The check "< (c == 0)" sets the minimum to 1 for ArcType and 0 for the
            // rest, so an ArcType of 0 or 4 drops the row.
            if (sensorValuesOnly)
                for (int c = 0; c < 4; ++c)
                    if (st.columnType(c) != SQLITE_INTEGER || st.columnInt(c) < (c == 0) ||
                        st.columnInt(c) > kMax[c])
                        return;
            out.push_back({st.columnInt(0), st.columnInt(1), st.columnInt(2), st.columnInt(3)});
        },
        serial);
}

// Deleting first keeps one row per serial and ArcType. The INSERT fills SNum, ArcType, LastRead,
// LastReaded and OverCnt in the table's column order.
int StoreArchiveState(Connection& db, int64_t serial, const ArchiveState& state) {
    if (int rc =
            db.exec("DELETE FROM ArcStatus WHERE SNum=?1 AND ArcType=?2;", serial, state.ArcType);
        rc != SQLITE_OK)
        return rc;
    return db.exec("INSERT INTO ArcStatus VALUES (?1, ?2, ?3, ?4, ?5);", serial, state.ArcType,
                   state.LastRead, state.LastReaded, state.OverCnt);
}

int ForgetArchiveState(Connection& db, int64_t serial, int64_t archive) {
    return db.exec("DELETE FROM ArcStatus WHERE SNum=?1 AND ArcType=?2;", serial, archive);
}

// ---- archive rows ----

Statement PrepareArchiveInsert(Connection& db, core::ArchiveTable table, int* rc) {
    return db.prepare(ArchiveInsertSql(table), rc);
}

// Callers bind the Dati text as ?1; the rows come back with every column, in table order.
Statement PrepareArchiveRowsAt(Connection& db, core::ArchiveTable table, int* rc) {
    return db.prepare(fmt::format("SELECT * FROM {} WHERE Dati=?1;", core::ArchiveTableName(table)),
                      rc);
}

Statement SelectArchiveRows(Connection& db, core::ArchiveTable table, int* rc) {
    std::string list;
    // The columns are named from the kTables text rather than "*", so their order follows the
    // definition.
    for (const std::string& c : ArchiveColumns(table)) list += (list.empty() ? "" : ", ") + c;
    return db.prepare(fmt::format("SELECT {} FROM {};", list, core::ArchiveTableName(table)), rc);
}

int64_t CountArchiveRows(Connection& db, core::ArchiveTable table) {
    int64_t count = 0;
    // Returns -1 when the count cannot be read, as for a missing table.
    if (db.forEachRow(fmt::format("SELECT COUNT (*) FROM {};", core::ArchiveTableName(table)),
                      [&](const Statement& st) { count = st.columnInt(0); }) != SQLITE_OK)
        return -1;
    return count;
}

// For kinds whose first table is Fuel, a time counts only when both Fuel and Ride hold it. Rows
// come newest first by text. Any row whose text ParseDati turns into 0.0, or into a time later
// than notAfter, is skipped. The first remaining row is the result.
std::optional<core::DateTime> NewestRecordTime(Connection& db, int code, core::DateTime notAfter) {
    const auto tables = core::ArchiveTables(code);
    if (tables.empty()) return std::nullopt;
    // Newest record first.
    const std::string sql =
        tables.front() == core::ArchiveTable::kFuel
            ? std::string(
                  "SELECT Fuel.Dati FROM Fuel, Ride WHERE Fuel.Dati=Ride.Dati AND "
                  "Fuel.Dati<=?1 ORDER BY Fuel.Dati DESC")
            : fmt::format("SELECT Dati FROM {} WHERE Dati<=?1 ORDER BY Dati DESC",
                          core::ArchiveTableName(tables.front()));
    Statement st = db.prepare(sql);
    if (!st || st.bindAll(core::DatiText(notAfter)) != SQLITE_OK) return std::nullopt;
    while (st.step() == SQLITE_ROW) {
        const core::DateTime t = core::ParseDati(st.columnText(0));
        if (t != 0.0 && t <= notAfter) return t;
    }
    return std::nullopt;
}

// One connection serves every limit. Only a failed open gives the outer nullopt; each limit's
// entry is nullopt on its own.
std::optional<std::vector<std::optional<core::DateTime>>> NewestRecordTimes(
    const std::filesystem::path& file, int code, std::span<const core::DateTime> limits) {
    Connection db;
    if (db.open(file, OpenMode::kExisting) != SQLITE_OK) return std::nullopt;
    std::vector<std::optional<core::DateTime>> out;
    out.reserve(limits.size());
    for (const core::DateTime limit : limits) out.push_back(NewestRecordTime(db, code, limit));
    return out;
}

// An empty query gives an empty statement with rc set to SQLITE_OK. ReadPeriodRows relies on this
// to tell "nothing to read" from a failed prepare, where rc carries the error.
Statement SelectPeriod(Connection& db, int code, int archive, uint16_t mask,
                       std::string_view fromDati, std::string_view toDati, PeriodSelect select,
                       int* rc) {
    const BoundSql query = PeriodQuery(code, archive, mask, fromDati, toDati, select);
    if (query.empty()) {
        if (rc) *rc = SQLITE_OK;
        return {};
    }
    return db.prepare(query, rc);
}

// The rowid span is tried first; if it will not prepare, a COUNT over the same range is used.
// nullopt results when neither prepares or the chosen one yields no row.
std::optional<int64_t> PeriodRowSpan(Connection& db, int code, int archive, uint16_t mask,
                                     std::string_view fromDati, std::string_view toDati) {
    Statement st =
        db.prepare(PeriodQuery(code, archive, mask, fromDati, toDati, PeriodSelect::kRowidSpan));
    if (!st)
        st = db.prepare(PeriodQuery(code, archive, mask, fromDati, toDati, PeriodSelect::kCount));
    if (!st || st.step() != SQLITE_ROW) return std::nullopt;
    return st.columnInt(0);
}

// ---- calibration ----

core::FileProblem SensorFileProblem(const std::filesystem::path& file) {
    using enum core::FileProblem::Kind;
    struct stat st {};
    // lstat does not follow a link, so a link is reported as kLink instead of as what it points
    // to. errno is kept with kInaccessible.
    if (::lstat(file.c_str(), &st) != 0)
        return errno == ENOENT ? core::FileProblem{kMissing} : core::FileProblem{kInaccessible, errno};
    if (S_ISLNK(st.st_mode)) return {kLink};
    if (S_ISDIR(st.st_mode)) return {kFolder};
    if (!S_ISREG(st.st_mode)) return {kNotRegular};
    Connection db;
    // Only a regular file is opened; it must also pass a quick_check whose first row is "ok". A
    // default FileProblem means no problem was found.
    if (db.open(file, OpenMode::kForeign) != SQLITE_OK) return {kDamaged};
    Statement check = db.prepare("PRAGMA quick_check(1);");
    if (!check || check.step() != SQLITE_ROW || check.columnText(0) != "ok") return {kDamaged};
    return {};
}

CalibrationReadResult ReadSensorCalibration(Connection& db, std::vector<CalibrationPoint>& points) {
    using enum CalibrationReadResult;
    points.clear();
    int rc = SQLITE_OK;
    // Column 0 is read as the raw value and column 1 as liters. Ordering by Raw means a truncated
    // read keeps the points with the smallest raw values.
    Statement st = db.prepare("SELECT * FROM TarTable ORDER BY Raw;", &rc);
    // SQLITE_ERROR: no such table (or column); anything else is a file that cannot be read.
    if (!st) return rc == SQLITE_ERROR ? kNoTable : kUnreadable;
    bool truncated = false;
    // The loop keeps stepping after the limit so that the final step result still decides between
    // kUnreadable and kTruncated.
    while ((rc = st.step()) == SQLITE_ROW) {
        if (points.size() == core::kMaxCalibrationPoints) {
            truncated = true;
            continue;  // read on: a failure further down still makes the whole table unreadable
        }
        points.push_back({static_cast<uint16_t>(st.columnInt(0)), st.columnDouble(1)});
    }
    if (rc != SQLITE_DONE) {
        points.clear();
        return kUnreadable;
    }
    return truncated ? kTruncated : kLoaded;
}

CalibrationReadResult ReadSensorCalibration(const std::filesystem::path& file,
                                            std::vector<CalibrationPoint>& points) {
    // points is cleared before the open, so a failed open leaves it empty. Every open failure is
    // reported as kNoFile, and CalibrationReadFault then sorts out missing from unopenable.
    points.clear();
    Connection db;
    if (db.open(file, OpenMode::kExisting) != SQLITE_OK) return CalibrationReadResult::kNoFile;
    return ReadSensorCalibration(db, points);
}

std::string CalibrationReadFault(CalibrationReadResult result, std::string_view serialText,
                                 const std::filesystem::path& file) {
    // kLoaded and kNoTable fall to the default case and give an empty text.
    switch (result) {
        case CalibrationReadResult::kUnreadable:
            return core::TranslateFormat(
                "Тарировочная таблица датчика № {} повреждена и не может быть прочитана (файл {})",
                serialText, file.string());
        case CalibrationReadResult::kTruncated:
            return core::TranslateFormat(
                "Тарировочная таблица датчика № {} повреждена: в ней более {} точек. Загружены {} "
                "точек с наименьшими значениями",
                serialText, core::kMaxCalibrationPoints, core::kMaxCalibrationPoints);
        case CalibrationReadResult::kNoFile: {
            std::error_code ec;
            // symlink_status does not follow a link, so a link whose target is missing counts as
            // present and gets the "does not open" message.
            if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec)))
                return core::TranslateFormat(
                    "Файл датчика № {} не найден: {}. Тарировочная таблица не прочитана",
                    serialText, file.string());
            return core::TranslateFormat(
                "Файл датчика № {} не открывается как файл датчика программы: {}. Тарировочная "
                "таблица не прочитана",
                serialText, file.string());
        }
        default:
            return {};
    }
}

}  // namespace tv::store
