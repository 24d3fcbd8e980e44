#pragma once
// A serial port on Linux: exclusive, raw, 230400 8N1, no flow control, DTR and RTS off.
#include <string>
#include <vector>

namespace tv::radio {

class SerialPort {
  public:
    SerialPort() = default;
    ~SerialPort() { Close(); }
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens an existing device for reading and writing and sets the line up. False when the device
    // does not exist, is held by another program (or by us), or refuses the settings.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Drops whatever the driver has queued in both directions.
    void Purge();

  private:
    int fd_ = -1;
};

// The machine's serial devices that exist and are free (USB and ACM adapters, and the ttyS ports
// that have hardware behind them), then the ports named in TANKVIEW_PORTS (colon-separated).
// Ports held by any program, this one included, are left out.
std::vector<std::string> ListSerialPorts();

// The name a person reads in the reader status: the device's file name.
std::string PortDisplayName(const std::string& path);

}  // namespace tv::radio
