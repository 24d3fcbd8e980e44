/*
 * Creates and inspects the program's main database. CreateMainDatabase opens the file, and
 * CreateTables then runs the table statements, the fuel-rules table and its trigger, and the
 * single BaseInfo row inside one transaction. HasMainSchema compares each table's actual columns,
 * by position, against MainTables for a given version. The other functions open an existing
 * database to read its version or to check or change the admin password digest.
 * RepairDatabaseHeader works on the raw file and writes kFileHeader over its first bytes.
 */
#include "store/main_db.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "core/digest.h"
#include "core/translation.h"
#include "store/header_vfs.h"
#include "store/sqlite.h"

namespace tv::store {
namespace {

constexpr std::string_view kCreateTables[] = {
    "CREATE TABLE Objects (ID INT UNSIGNED NOT NULL PRIMARY KEY, Name VARCHAR(50), "
    "Chan TINYINT UNSIGNED, ActualDati DATETIME, TimeShift TIME, MinDati VARCHAR(25), "
    "MaxDati VARCHAR(25));",
    "CREATE TABLE Sensors (Serial INT UNSIGNED NOT NULL, Type TINYINT, Alias VARCHAR(50), "
    "ObjID INT UNSIGNED, Pswrd INT UNSIGNED, Name VARCHAR(50));",
    "CREATE TABLE VSensors (ObjID INT UNSIGNED, ID INT UNSIGNED, Alias VARCHAR(50), "
    "VirtList VARCHAR(500), Type TINYINT);",
    "CREATE TABLE SensData (ID INT UNSIGNED, ObjID INT UNSIGNED, Serial INT UNSIGNED, "
    "DataCode TINYINT, OperCode TINYINT, Alias VARCHAR(100), Graph TINYINT, Color VARCHAR(50), "
    "VSID INT UNSIGNED, Visible TINYINT);",
    "CREATE TABLE Reports (ObjID INT UNSIGNED, RepCode TINYINT, Serial INT UNSIGNED, "
    "VirtID INT UNSIGNED);",
    "CREATE TABLE ObjConfig (ObjID INT UNSIGNED, Up SMALLINT UNSIGNED, Down SMALLINT UNSIGNED, "
    "RUp SMALLINT UNSIGNED, RDown SMALLINT UNSIGNED, FWindow SMALLINT UNSIGNED, "
    "PsgInt SMALLINT UNSIGNED);",
    "CREATE TABLE BaseInfo (Version INT UNSIGNED, Pass VARCHAR(200));",
};

// The Windows program that shares the main database opens none newer than version 7 and may fill
// ObjConfig by position, so what it does not know lives in a table of its own, which it leaves
// alone. Its deletes still run the trigger: an ID it gives again to a new object does not inherit
// the rules of the object deleted before.
constexpr std::string_view kCreateFuelRules[] = {
    "CREATE TABLE IF NOT EXISTS ObjFuelRules (ObjID INT UNSIGNED NOT NULL PRIMARY KEY, "
    "Rules VARCHAR(20));",
    "CREATE TRIGGER IF NOT EXISTS ObjFuelRulesOfDeletedObject AFTER DELETE ON Objects "
    "BEGIN DELETE FROM ObjFuelRules WHERE ObjID=OLD.ID; END;",
};

// The columns of a table at the current version, in their order; `since` the version whose
// database has them first (an upgrade step adds the later ones at the end of their table).
struct MainColumn {
    std::string_view name;
    int since;
};
struct MainTable {
    std::string_view name;
    std::vector<MainColumn> columns;
    bool required = true;  // ObjFuelRules comes with a write that needs it
};

// Built once on first call. The order of each column list matters, since HasMainSchema compares
// names by position: SensData at version 1 has nine columns, and Visible, added at version 2, is
// the tenth.
const std::vector<MainTable>& MainTables() {
    static const std::vector<MainTable> tables = {
        {"Objects",
         {{"ID", 1},
          {"Name", 1},
          {"Chan", 1},
          {"ActualDati", 1},
          {"TimeShift", 1},
          {"MinDati", 1},
          {"MaxDati", 1}}},
        {"Sensors",
         {{"Serial", 1}, {"Type", 1}, {"Alias", 1}, {"ObjID", 1}, {"Pswrd", 1}, {"Name", 1}}},
        {"VSensors", {{"ObjID", 1}, {"ID", 1}, {"Alias", 1}, {"VirtList", 1}, {"Type", 1}}},
        {"SensData",
         {{"ID", 1},
          {"ObjID", 1},
          {"Serial", 1},
          {"DataCode", 1},
          {"OperCode", 1},
          {"Alias", 1},
          {"Graph", 1},
          {"Color", 1},
          {"VSID", 1},
          {"Visible", 2}}},
        {"Reports", {{"ObjID", 1}, {"RepCode", 1}, {"Serial", 1}, {"VirtID", 1}}},
        {"ObjConfig",
         {{"ObjID", 3},
          {"Up", 3},
          {"Down", 3},
          {"RUp", 3},
          {"RDown", 3},
          {"FWindow", 3},
          {"PsgInt", 6}}},
        {"BaseInfo", {{"Version", 1}, {"Pass", 4}}},
        {"ObjFuelRules", {{"ObjID", 7}, {"Rules", 7}}, false},
    };
    return tables;
}

// Only A–Z are folded, so "objid" matches "ObjID", while names of different lengths never match.
bool SameName(std::string_view a, std::string_view b) {
    // SQLite's names ignore the case of ASCII letters.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

CreateDatabaseResult CreateTables(Connection& db) {
    using enum CreateDatabaseResult;
    // Every statement runs inside tx, and commit is reached only after all of them succeed, so the
    // tables, the trigger and the BaseInfo row are stored together.
    Transaction tx(db);
    if (tx.begin() != SQLITE_OK) return kBeginFailed;
    for (std::string_view sql : kCreateTables)
        if (db.exec(sql) != SQLITE_OK) return kStatementFailed;
    if (CreateFuelRulesTable(db) != SQLITE_OK) return kStatementFailed;
    // The new database gets its one BaseInfo row: the current version and the factory password
    // digest.
    if (db.exec("INSERT INTO BaseInfo (Version, Pass) VALUES (?1, ?2);", kDatabaseVersion,
                kFactoryPasswordDigest) != SQLITE_OK)
        return kStatementFailed;
    return tx.commit() == SQLITE_OK ? kOk : kStatementFailed;
}

}  // namespace

int CreateFuelRulesTable(Connection& db) {
    for (std::string_view sql : kCreateFuelRules)
        if (const int rc = db.exec(sql); rc != SQLITE_OK) return rc;
    return SQLITE_OK;
}

bool HasMainSchema(Connection& db, int version) {
    for (const MainTable& table : MainTables()) {
        std::vector<std::string> found;
        if (db.forEachRow(
                "SELECT name FROM pragma_table_info(?1);",
                [&](const Statement& st) { found.push_back(st.columnText(0)); },
                std::string(table.name)) != SQLITE_OK)
            return false;
        // The count of columns the version already has: ObjConfig at version 5 expects 6 columns
        // (PsgInt comes at 6), and found may hold 6 or 7.
        const size_t expected = static_cast<size_t>(
            std::count_if(table.columns.begin(), table.columns.end(),
                          [&](const MainColumn& c) { return c.since <= version; }));
        // A missing table is accepted only when the version has none of its columns yet (ObjConfig
        // at version 2) or the table is not required (ObjFuelRules); otherwise the size check
        // below refuses it.
        if (found.empty() && (expected == 0 || !table.required)) continue;
        // The columns of the version, then at most those of later versions, all in their order.
        if (found.size() < expected || found.size() > table.columns.size()) return false;
        for (size_t i = 0; i < found.size(); ++i)
            if (!SameName(found[i], table.columns[i].name)) return false;
    }
    return true;
}

CreateDatabaseResult CreateMainDatabase(const std::filesystem::path& file) {
    std::error_code ec;
    // Whether the file existed is taken before open, because opening can create the file. On
    // failure, only a file this call created is removed, together with its rollback journal.
    const bool existed = std::filesystem::exists(file, ec);
    Connection db;
    // The SQLite code of a failed open is carried through as the result value itself.
    if (const int rc = db.open(file); rc != SQLITE_OK) return CreateDatabaseResult{rc};
    const CreateDatabaseResult result = CreateTables(db);
    db.close();
    if (result != CreateDatabaseResult::kOk && !existed) {
        std::filesystem::remove(file, ec);
        std::filesystem::remove(file.string() + "-journal", ec);
    }
    return result;
}

// Returns -1 when open, prepare or step fails, 0 when BaseInfo has no row, and otherwise the first
// column of the first row, which is Version in the table as CreateTables makes it.
int ReadDatabaseVersion(const std::filesystem::path& file) {
    Connection db;
    if (db.open(file, OpenMode::kExisting) != SQLITE_OK) return -1;
    Statement st = db.prepare("SELECT * FROM BaseInfo;");
    if (!st) return -1;
    switch (st.step()) {
        case SQLITE_ROW:
            return static_cast<int>(st.columnInt(0));
        case SQLITE_DONE:
            return 0;
        default:
            return -1;
    }
}

// The stream opens read-write without truncating. A file shorter than the header is left alone and
// reported as true, as is one that already starts with kFileHeader; any other first 16 bytes are
// overwritten.
bool RepairDatabaseHeader(const std::filesystem::path& file) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    if (!f) return false;
    char header[kFileHeader.size()];
    if (!f.read(header, sizeof header)) return true;  // too short to be a database of any kind
    if (std::string_view(header, sizeof header) == kFileHeader) return true;
    f.seekp(0);
    f.write(kFileHeader.data(), static_cast<std::streamsize>(kFileHeader.size()));
    f.flush();
    return static_cast<bool>(f);
}

// Returns -1 when the database cannot be opened or read, 1 when the stored digest equals `digest`,
// and 0 otherwise; a table with no row compares as an empty stored text.
int CheckAdminPassword(const std::filesystem::path& file, std::string_view digest) {
    Connection db;
    if (db.open(file, OpenMode::kExisting) != SQLITE_OK) return -1;
    Statement st = db.prepare("SELECT Pass FROM BaseInfo LIMIT 1;");
    if (!st) return -1;
    const int rc = st.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return -1;
    const std::string stored = rc == SQLITE_ROW ? st.columnText(0) : std::string();
    return stored == digest ? 1 : 0;
}

// 1 while the database still holds the factory password digest.
int FactoryPasswordInPlace(const std::filesystem::path& file) {
    return CheckAdminPassword(file, kFactoryPasswordDigest);
}

// The empty check comes first, so an empty password gets that message even when the repetition
// differs; an empty result means the password is accepted.
std::string NewPasswordFault(std::string_view password, std::string_view repeated) {
    if (password.empty()) return core::Translate("Пароль не может быть пустым");
    if (password != repeated) return core::Translate("Пароли не совпадают");
    return {};
}

PasswordChangeResult ChangeAdminPassword(const std::filesystem::path& file,
                                         std::string_view newPassword, bool changed) {
    using enum PasswordChangeResult;
    Connection db;
    if (db.open(file, OpenMode::kExisting) != SQLITE_OK) return kDatabaseFailed;
    Transaction tx(db);
    if (tx.begin() != SQLITE_OK) return kDatabaseFailed;
    // With changed false, the stored digest stays as it is; the call then only opens the database
    // and begins and commits an empty transaction. A digest that cannot be computed is reported as
    // kDigestFailed before any update runs.
    if (changed) {
        const std::string digest = core::PasswordDigest(newPassword);
        if (digest.empty()) return kDigestFailed;
        if (db.exec("UPDATE BaseInfo SET Pass=?1;", digest) != SQLITE_OK) return kDatabaseFailed;
    }
    return tx.commit() == SQLITE_OK ? kOk : kDatabaseFailed;
}

}  // namespace tv::store
