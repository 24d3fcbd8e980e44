#pragma once
// Reading whole database files back in tests: their tables, columns and rows as plain text.
#include <filesystem>
#include <map>
#include <string>

namespace tv::test {

// Table name → "Name TYPE, Name TYPE" as the file declares them.
std::map<std::string, std::string> Schema(const std::filesystem::path& file);
// Every table with its columns and its rows in rowid order, values with their storage types.
std::string Dump(const std::filesystem::path& file);
// Rows of one query, one "a|b|c" line each.
std::string Rows(const std::filesystem::path& file, const std::string& sql);
// Dump of every file of a folder (name order), for comparing whole folders of databases.
std::map<std::string, std::string> DumpFolder(const std::filesystem::path& folder);

}  // namespace tv::test
