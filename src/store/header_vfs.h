#pragma once
// Every database file of the program starts with its own 16-byte header instead of SQLite's. We
// keep the system's SQLite and put a thin VFS in front of the "unix" one that swaps the two header
// strings at bytes 0..15 of main database files: SQLite sees its own header on our files, and a
// file that carries SQLite's standard header looks foreign to it and is refused as not a database.
#include <string_view>

namespace tv::store {

inline constexpr std::string_view kFileHeader{"Sensor_format_1\0", 16};
inline constexpr std::string_view kSqliteHeader{"SQLite format 3\0", 16};

inline constexpr const char* kHeaderVfsName = "tv-header";

// Registers the header VFS as the process default the first time it is called; later calls only
// return the first outcome. SQLITE_OK or the library's error code. Connection::open calls it, so
// no database of the program is ever opened without it.
int EnsureHeaderVfs();

}  // namespace tv::store
