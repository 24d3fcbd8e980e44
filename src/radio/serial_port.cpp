#include "radio/serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace tv::radio {

bool SerialPort::Open(const std::string& path) {
    Close();
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // TIOCEXCL keeps other programs out (root excepted); the lock keeps every copy of ours out,
    // root or not, and is released by the kernel if we die.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !::isatty(fd)) {
        ::close(fd);
        return false;
    }
    ::ioctl(fd, TIOCEXCL);
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        return false;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS | CSIZE);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B230400);
    ::cfsetospeed(&tio, B230400);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::close(fd);
        return false;
    }
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &lines);  // a pty has no modem lines; that is not an error
    fd_ = fd;
    Purge();
    return true;
}

void SerialPort::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void SerialPort::Purge() {
    if (fd_ >= 0) ::tcflush(fd_, TCIOFLUSH);
}

namespace {

// A ttyS entry is real only when the driver reports a UART behind it; the kernel creates dozens
// of phantom ones.
bool IsRealLegacyPort(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    serial_struct ss{};
    const bool real = ::ioctl(fd, TIOCGSERIAL, &ss) == 0 && ss.type != PORT_UNKNOWN;
    ::close(fd);
    return real;
}

bool IsFree(const std::string& path) {
    SerialPort p;
    return p.Open(path);
}

}  // namespace

std::vector<std::string> ListSerialPorts() {
    namespace fs = std::filesystem;
    std::vector<std::string> machine;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/dev", ec)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("ttyUSB") || name.starts_with("ttyACM")) {
            machine.push_back(e.path().string());
        } else if (name.starts_with("ttyS") && IsRealLegacyPort(e.path().string())) {
            machine.push_back(e.path().string());
        }
    }
    std::sort(machine.begin(), machine.end());
    std::vector<std::string> out;
    for (const auto& p : machine)
        if (IsFree(p)) out.push_back(p);
    if (const char* env = std::getenv("TANKVIEW_PORTS")) {
        std::string list = env;
        size_t start = 0;
        while (start <= list.size()) {
            const size_t end = std::min(list.find(':', start), list.size());
            const std::string p = list.substr(start, end - start);
            if (!p.empty() && std::find(out.begin(), out.end(), p) == out.end() && IsFree(p))
                out.push_back(p);
            start = end + 1;
        }
    }
    return out;
}

std::string PortDisplayName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

}  // namespace tv::radio
