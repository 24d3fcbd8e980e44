#pragma once
// A `crontab` program of our own, first on PATH while a test runs, so that no test ever reads or
// writes the real user's crontab. It keeps the table in a file of the test's folder and fails
// with a given code when asked to.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace tv::test {

class FakeCrontab {
  public:
    FakeCrontab() {
        std::filesystem::create_directories(dir_ / "bin");
        WriteFileBytes(script(), R"(#!/bin/sh
f="$FAKE_CRONTAB_FILE"
case "$1" in
  -l)
    if [ -n "$FAKE_CRONTAB_READ_FAIL" ]; then echo "crontab: cannot read" >&2; exit "$FAKE_CRONTAB_READ_FAIL"; fi
    if [ -f "$f" ]; then cat "$f"; exit 0; fi
    echo "no crontab for tester" >&2; exit 1 ;;
  -r)
    if [ -n "$FAKE_CRONTAB_WRITE_FAIL" ]; then exit "$FAKE_CRONTAB_WRITE_FAIL"; fi
    if [ -f "$f" ]; then rm -f "$f"; exit 0; fi
    echo "no crontab for tester" >&2; exit 1 ;;
  -)
    if [ -n "$FAKE_CRONTAB_WRITE_FAIL" ]; then cat >/dev/null; echo "crontab: installing new crontab failed" >&2; exit "$FAKE_CRONTAB_WRITE_FAIL"; fi
    cat > "$f.new" && mv "$f.new" "$f" ;;
  *) echo "usage" >&2; exit 1 ;;
esac
)");
        ::chmod(script().c_str(), 0755);
        if (const char* p = std::getenv("PATH")) oldPath_ = p;
        unplug(false);
        ::setenv("FAKE_CRONTAB_FILE", table().c_str(), 1);
        ::unsetenv("FAKE_CRONTAB_READ_FAIL");
        ::unsetenv("FAKE_CRONTAB_WRITE_FAIL");
    }
    ~FakeCrontab() {
        if (oldPath_) ::setenv("PATH", oldPath_->c_str(), 1);
        ::unsetenv("FAKE_CRONTAB_FILE");
        ::unsetenv("FAKE_CRONTAB_READ_FAIL");
        ::unsetenv("FAKE_CRONTAB_WRITE_FAIL");
    }

    std::filesystem::path table() const { return dir_ / "table"; }
    std::filesystem::path script() const { return dir_ / "bin" / "crontab"; }
    bool exists() const { return std::filesystem::exists(table()); }
    std::string text() const { return exists() ? ReadFileBytes(table()) : std::string(); }
    void set(const std::string& text) { WriteFileBytes(table(), text); }
    void failReads(int code) {
        ::setenv("FAKE_CRONTAB_READ_FAIL", std::to_string(code).c_str(), 1);
    }
    void failWrites(int code) {
        ::setenv("FAKE_CRONTAB_WRITE_FAIL", std::to_string(code).c_str(), 1);
    }
    // No crontab command at all: PATH holds only an empty folder (never the system's folders,
    // where a real crontab may be).
    void unplug(bool gone = true) {
        std::filesystem::create_directories(dir_ / "empty");
        const std::string path =
            gone ? (dir_ / "empty").string() : (dir_ / "bin").string() + ":/usr/bin:/bin";
        ::setenv("PATH", path.c_str(), 1);
    }

  private:
    TempDir dir_;
    std::optional<std::string> oldPath_;
};

}  // namespace tv::test
