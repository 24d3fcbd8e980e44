#include "radio/serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace tv::radio {

bool SerialPort::open(const std::string& path) {
    return openChecked(path) == 0;
}

int SerialPort::openChecked(const std::string& path) {
    close();
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno ? errno : EIO;
    // TIOCEXCL keeps other programs out (root excepted); the lock keeps every copy of ours out,
    // root or not, and is released by the kernel if we die.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !::isatty(fd)) {
        const int error = ::isatty(fd) ? EBUSY : ENOTTY;
        ::close(fd);
        return error;
    }
    ::ioctl(fd, TIOCEXCL);
    auto fail = [fd] {
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return ENOTTY;
    };
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) return fail();
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS | CSIZE);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B230400);
    ::cfsetospeed(&tio, B230400);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) return fail();
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &lines);  // a pty has no modem lines; that is not an error
    fd_ = fd;
    purge();
    return 0;
}

void SerialPort::close() {
    if (fd_ >= 0) {
        // The exclusive mode outlives our descriptor while another end keeps the device open (the
        // simulator holds its pty): left on, it would shut out every later open but root's.
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        fd_ = -1;
    }
}

void SerialPort::purge() {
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

}  // namespace

PortAccess ProbeSerialPort(const std::string& path) {
    SerialPort p;
    const int error = p.openChecked(path);
    if (error == 0) return PortAccess::kFree;
    return error == EACCES || error == EPERM ? PortAccess::kDenied : PortAccess::kUnusable;
}

PortSurvey SurveySerialPorts() {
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
    if (const char* env = std::getenv("TANKVIEW_PORTS")) {
        std::string list = env;
        size_t start = 0;
        while (start <= list.size()) {
            const size_t end = std::min(list.find(':', start), list.size());
            const std::string p = list.substr(start, end - start);
            if (!p.empty() && std::find(machine.begin(), machine.end(), p) == machine.end())
                machine.push_back(p);
            start = end + 1;
        }
    }
    PortSurvey out;
    for (const auto& p : machine) {
        switch (ProbeSerialPort(p)) {
            case PortAccess::kFree:
                out.free.push_back(p);
                break;
            case PortAccess::kDenied:
                out.denied.push_back(p);
                break;
            case PortAccess::kUnusable:
                break;
        }
    }
    return out;
}

std::vector<std::string> ListSerialPorts() {
    return SurveySerialPorts().free;
}

std::string PortDisplayName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

}  // namespace tv::radio
