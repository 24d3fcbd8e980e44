/*
 * Mounts a tmpfs of the given size on a fresh folder under /tmp, and the destructor lazily
 * detaches it and removes the folder. If either step fails, mounted_ stays false and reason_ holds
 * the error. A failed mkdtemp also leaves path_ empty, so the destructor touches nothing.
 */
#include "support/small_filesystem.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tv::test {

SmallFileSystem::SmallFileSystem(size_t bytes) {
    char pattern[] = "/tmp/tankview-small-XXXXXX";
    if (!::mkdtemp(pattern)) {
        reason_ = std::string("mkdtemp: ") + std::strerror(errno);
        return;
    }
    path_ = pattern;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (::mount("tankview-test", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) !=
        0) {
        reason_ = std::string("cannot mount a small tmpfs (needs root): ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

SmallFileSystem::~SmallFileSystem() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    if (!path_.empty()) ::rmdir(path_.c_str());
}

void SmallFileSystem::fill(const std::string& name) {
    const int fd = ::open((path_ / name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // Write sizes halve from 4096 down to 1, and each size repeats until a write returns less than
    // asked, so space too small for a page is taken by smaller writes.
    const std::vector<char> block(4096, 'x');
    // Whole pages first, then single bytes for what a page no longer fits.
    for (size_t size = block.size(); size > 0; size /= 2)
        while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
        }
    ::close(fd);
}

}  // namespace tv::test
