#pragma once
// Where the data of the program live below its program folder.
#include <filesystem>

namespace tv::store {

struct DataPaths {
    std::filesystem::path programFolder;

    std::filesystem::path data() const { return programFolder / "Data"; }
    std::filesystem::path mainDatabase() const { return data() / "Base.db"; }
    std::filesystem::path sensors() const { return data() / "Sensors"; }
    std::filesystem::path backups() const { return data() / "Backup"; }
};

}  // namespace tv::store
