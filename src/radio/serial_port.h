#pragma once
// A serial port on Linux: exclusive, raw, 230400 8N1, no flow control, DTR and RTS off.
#include <string>
#include <utility>
#include <vector>

namespace tv::radio {

class SerialPort {
  public:
    SerialPort() = default;
    ~SerialPort() { close(); }
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens an existing device for reading and writing and sets the line up. False when the device
    // does not exist, is held by another program (or by us), or refuses the settings.
    bool open(const std::string& path);
    // The same, telling why it failed: 0, or the errno of the open (EACCES when this user may
    // not open the device), EBUSY when the device is held, ENOTTY when it is no serial port.
    int openChecked(const std::string& path);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Drops whatever the driver has queued in both directions.
    void purge();

  private:
    int fd_ = -1;
};

// What opening a device as a serial port finds.
enum class PortAccess {
    kFree,      // opened and set up: a reader may answer on it
    kDenied,    // the device exists but this user may not open it (not in its group, e.g. dialout)
    kUnusable,  // missing, held by another program (or by us), or not a serial device
};
PortAccess ProbeSerialPort(const std::string& path);

// The serial ports of the machine as the reader search sees them. A plain list of ports is a
// survey with nothing denied.
struct PortSurvey {
    PortSurvey(std::vector<std::string> freePorts = {}, std::vector<std::string> deniedPorts = {})
        : free(std::move(freePorts)), denied(std::move(deniedPorts)) {}
    std::vector<std::string> free;    // to be asked for a reader, in this order
    std::vector<std::string> denied;  // present, but closed to this user
};

// The machine's serial devices (USB and ACM adapters, and the ttyS ports that have hardware
// behind them), then the ports named in TANKVIEW_PORTS (colon-separated), each opened once: the
// free ones, and the USB, ACM and named ones that this user may not open. Ports held by any
// program, this one included, are in neither list.
PortSurvey SurveySerialPorts();
// The free ports of SurveySerialPorts.
std::vector<std::string> ListSerialPorts();

// The name a person reads in the reader status: the device's file name.
std::string PortDisplayName(const std::string& path);

}  // namespace tv::radio
