#pragma once
// The reader scan: finds the port on which a reader answers, watches it once a second, and
// declares it lost after two misses in a row. A reading or the firmware window pauses it; it then
// waits between two of its steps, never in the middle of an exchange. A device that this user may
// not open is told, with the fix, instead of a silent "no reader".
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/translation.h"
#include "radio/link.h"
#include "radio/serial_port.h"

namespace tv::radio {

class ReaderObserver {
  public:
    virtual ~ReaderObserver() = default;
    // present: a reader was found (statusText names it) or lost.
    virtual void onReaderState(bool present, const std::string& statusText) = 0;
};

inline constexpr const char* kNoReaderText = core::TranslateLater("Радиосчитыватель не подключен");
// The reader label naming the reader found, in the user's language.
std::string ReaderStatusText(uint32_t serial, const std::string& portPath);
// What the reader label, the journal and tankview-cli say of a serial device this user may not
// open: on Linux it belongs to the group dialout, and a new group counts from the next log-in.
std::string NoAccessMessage(const std::string& portPath);

class ReaderScan {
  public:
    using PortLister = std::function<PortSurvey()>;

    ReaderScan(RadioLink& link, ReaderObserver& observer, PortLister lister = SurveySerialPorts,
               int periodMs = 1000);
    ~ReaderScan() { stop(); }

    void start();
    void stop();
    // Returns once the thread rests between steps; the link is then free for the caller.
    void pause();
    void resume();

    bool readerPresent() const;
    std::string portName() const;
    std::string statusText() const;

  private:
    void run(std::stop_token st);
    // Waits for the period, or less when asked to stop; false when asked to stop.
    bool sleep(std::stop_token& st);
    // The safe point: waits while paused; false when asked to stop.
    bool safePoint(std::stop_token& st);
    bool tryPort(const std::string& port);
    // Tells each device that became closed to this user, once while it stays plugged in.
    void tellDenied(const std::vector<std::string>& denied);

    RadioLink& link_;
    ReaderObserver& observer_;
    PortLister lister_;
    int periodMs_;

    mutable std::mutex mutex_;
    std::condition_variable_any cv_;
    bool pauseRequested_ = false;
    bool paused_ = false;
    bool present_ = false;
    std::string port_;
    std::string status_ = core::Translate(kNoReaderText);
    // Scan thread only: the closed devices of the last search, and the one the label names.
    std::vector<std::string> denied_;
    std::string shownDenied_;
    std::jthread thread_;
};

}  // namespace tv::radio
