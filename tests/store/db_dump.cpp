/*
 * Reads database files back as text so tests can compare whole files with one equality. Schema
 * lists the tables in sqlite_master and asks Columns for each one's declared columns. Dump walks
 * that map, so tables come in name order, and appends each table's rows as RowsOf and Value format
 * them. Rows runs a single query, and DumpFolder maps each folder entry to its raw bytes. Schema,
 * Dump and Rows each open their own Connection with OpenMode::kExisting, so none of them creates a
 * file that is missing.
 */
#include "db_dump.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "store/sqlite.h"
#include "support/temp_dir.h"

namespace tv::test {
namespace {

using store::Connection;
using store::OpenMode;
using store::SqlValue;
using store::Statement;

std::string Columns(Connection& db, const std::string& table) {
    // ORDER BY cid keeps the columns in their declared order; ?1 takes the table name as a bound
    // value.
    Statement st = db.prepare("SELECT name, type FROM pragma_table_info(?1) ORDER BY cid;");
    st.bindAll(table);
    std::string out;
    while (st.step() == SQLITE_ROW)
        out += (out.empty() ? "" : ", ") + st.columnText(0) + " " + st.columnText(1);
    return out;
}

// The index order follows the std::get calls: 0 is NULL, 1 is int64_t, 2 is double, anything else
// is text. The "r" suffix separates storage types, so integer 2 prints "2", real 2.5 prints "2.5r"
// and text x prints "'x'".
std::string Value(const SqlValue& v) {
    switch (v.index()) {
        case 0:
            return "NULL";
        case 1:
            return std::to_string(std::get<int64_t>(v));
        case 2:
            return fmt::format("{}r", std::get<double>(v));
        default:
            return "'" + std::get<std::string>(v) + "'";
    }
}

std::string RowsOf(Connection& db, const std::string& sql) {
    Statement st = db.prepare(sql);
    EXPECT_TRUE(st) << sql << ": " << db.errorMessage();
    std::string out;
    while (st.step() == SQLITE_ROW) {
        // Columns are joined by "|" and each row ends with "\n", for example "7|'abc'\n".
        for (int c = 0; c < st.columnCount(); ++c) out += (c ? "|" : "") + Value(st.columnValue(c));
        out += "\n";
    }
    return out;
}

}  // namespace

std::map<std::string, std::string> Schema(const std::filesystem::path& file) {
    Connection db;
    EXPECT_EQ(db.open(file, OpenMode::kExisting), SQLITE_OK) << file;
    std::map<std::string, std::string> schema;
    Statement st = db.prepare("SELECT name FROM sqlite_master WHERE type='table';");
    while (st.step() == SQLITE_ROW) schema[st.columnText(0)] = Columns(db, st.columnText(0));
    return schema;
}

std::string Dump(const std::filesystem::path& file) {
    std::string out;
    Connection db;
    // A file that cannot be opened becomes a line of text rather than a test failure, so a
    // comparison of dumps shows which file it was.
    if (db.open(file, OpenMode::kExisting) != SQLITE_OK) return "not a database: " + file.string();
    for (const auto& [table, columns] : Schema(file))
        out += table + " (" + columns + ")\n" + RowsOf(db, "SELECT * FROM " + table + ";");
    return out;
}

std::string Rows(const std::filesystem::path& file, const std::string& sql) {
    Connection db;
    EXPECT_EQ(db.open(file, OpenMode::kExisting), SQLITE_OK) << file;
    return RowsOf(db, sql);
}

std::map<std::string, std::string> DumpFolder(const std::filesystem::path& folder) {
    std::map<std::string, std::string> out;
    // directory_iterator gives no fixed order; the std::map keys sort entries by name. Anything
    // that is not a regular file, such as a subfolder, is recorded as "<folder>".
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        out[entry.path().filename().string()] =
            entry.is_regular_file() ? ReadFileBytes(entry.path()) : "<folder>";
    return out;
}

}  // namespace tv::test
