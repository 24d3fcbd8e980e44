/*
 * Makes a uniquely named folder with mkdtemp under the system temporary folder, throwing when that
 * fails, and removes it with all its contents at destruction, ignoring errors. ReadFileBytes and
 * WriteFileBytes move whole files in binary mode, and the write truncates first.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tv::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tankview-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string ReadFileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFileBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace tv::test
