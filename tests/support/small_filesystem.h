#pragma once
// A file system of a few kilobytes (a tmpfs mounted on a fresh folder), for writes that meet a
// full disk. Mounting needs the right to (root, as the CI runs); where it is missing, mounted()
// is false and reason() says why, for the test to skip with.
#include <cstddef>
#include <filesystem>
#include <string>

namespace tv::test {

class SmallFileSystem {
  public:
    explicit SmallFileSystem(size_t bytes = 64 * 1024);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Takes all the space that is left with the file `name`: the next write meets ENOSPC.
    void fill(const std::string& name = "filler");

  private:
    std::filesystem::path path_;
    bool mounted_ = false;
    std::string reason_;
};

}  // namespace tv::test
