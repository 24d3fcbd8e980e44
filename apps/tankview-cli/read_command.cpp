#include "read_command.h"

#include "session.h"

#include <condition_variable>
#include <csignal>
#include <iostream>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "core/codepage.h"
#include "core/datetime.h"
#include "core/journal.h"
#include "core/program_folder.h"
#include "core/settings.h"
#include "radio/link.h"
#include "radio/scan.h"
#include "radio/serial_port.h"
#include "reading/controller.h"
#include "reading/storage.h"

namespace {

using namespace tv;

volatile std::sig_atomic_t gInterrupted = 0;
extern "C" void OnInterrupt(int) {
    gInterrupted = 1;
}

// Prints the reading as lines: one per status change of a sensor, progress every tenth.
class TerminalView : public reading::ReadingObserver, public reading::ReadingHost {
  public:
    explicit TerminalView(const reading::ReadingObject* const* current) : current_(current) {}

    void OnMajorEnded() override {
        std::lock_guard lock(m_);
        ended_ = true;
        cv_.notify_all();
    }
    // Waits until the reading thread ended or the user pressed Ctrl+C.
    bool WaitEnded(std::chrono::milliseconds slice) {
        std::unique_lock lock(m_);
        cv_.wait_for(lock, slice, [&] { return ended_; });
        const bool e = ended_;
        ended_ = false;
        return e;
    }
    void ShowMessage(const std::string& caption, const std::string& text, bool) override {
        std::string t = text;
        for (char& c : t)
            if (c == '\r') c = '\n';
        std::lock_guard lock(out_);
        std::cout << caption << ": " << t << "\n";
    }
    void SelectObject(size_t object) override { object_ = object; }

    void OnObjectStatusText(size_t object, const std::string& text) override {
        Print(fmt::format("Объект {}: {}", ObjectName(object), text));
    }
    void OnAllSensorBars(const reading::SensorBar& bar) override {
        if (bar.text != lastAll_) Print(fmt::format("  все датчики: {}", bar.text));
        lastAll_ = bar.text;
    }
    void OnSearchResults(const std::vector<reading::SearchOutcome>& results) override {
        for (const auto& r : results)
            Print(fmt::format("  датчик {}: {}", Serial(r.sensor), r.text));
    }
    void OnSensorBar(std::optional<size_t> sensor, const reading::SensorBar& bar) override {
        const std::string who = sensor ? Serial(*sensor) : std::string("объект");
        auto& last = bars_[sensor ? static_cast<long>(*sensor) : -1];
        const int tenth = bar.range > 0 ? bar.position * 10 / bar.range : 10;
        if (bar.text == last.first && tenth == last.second) return;
        last = {bar.text, tenth};
        if (bar.range > 1)
            Print(fmt::format("  датчик {}: {} [{:<10}] {}/{}", who, bar.text,
                              std::string(tenth, '#'), bar.position, bar.range));
        else
            Print(fmt::format("  датчик {}: {}", who, bar.text));
    }
    void OnSensorStored(size_t sensor, uint8_t archive, int records) override {
        stored_[{ObjectName(object_), Serial(sensor)}][archive] += records;
    }
    void OnLastDataTime(size_t, core::DateTime t) override {
        Print("  последние данные: " + core::FormatDateTime(t));
    }

    const auto& Stored() const { return stored_; }

  private:
    std::string ObjectName(size_t) const {
        return *current_ ? std::to_string((*current_)->id) : "?";
    }
    std::string Serial(size_t sensor) const {
        if (!*current_ || sensor >= (*current_)->sensors.size()) return "?";
        return (*current_)->sensors[sensor].serialText;
    }
    void Print(const std::string& line) {
        std::lock_guard lock(out_);
        std::cout << line << std::endl;
    }

    const reading::ReadingObject* const* current_;
    std::mutex m_, out_;
    std::condition_variable cv_;
    bool ended_ = false;
    size_t object_ = 0;
    std::string lastAll_;
    std::map<long, std::pair<std::string, int>> bars_;
    std::map<std::pair<std::string, std::string>, std::map<uint8_t, int>> stored_;
};

// The first port on which a reader answers; `denied` gets the devices this user may not open.
std::string FindReader(radio::RadioLink& link, std::vector<std::string>& denied) {
    const radio::PortSurvey ports = radio::SurveySerialPorts();
    denied = ports.denied;
    for (const auto& port : ports.free) {
        if (link.ReadReaderInfo(port) || link.ReadReaderInfo(port)) return port;
        link.CloseReaderPort();
    }
    return {};
}

}  // namespace

int RunReadCommand(const CliContext& cli, const ReadCommandOptions& o) {
    const auto started = std::chrono::steady_clock::now();
    // One running copy per program folder, and a main database that is fit to be written.
    cli::Session session(cli);
    if (!session.Start(false)) return 1;
    auto objects = reading::LoadReadingObjects(o.home);
    if (!objects) {
        std::cerr << "Не удалось открыть базу данных " << (o.home / "Data" / "Base.db").string()
                  << "\n";
        return 1;
    }
    size_t selected = 0;
    if (o.objectId) {
        const auto it = std::find_if(objects->begin(), objects->end(),
                                     [&](const auto& ob) { return ob.id == *o.objectId; });
        if (it == objects->end()) {
            std::cerr << "Объект " << *o.objectId << " не найден\n";
            return 1;
        }
        selected = static_cast<size_t>(it - objects->begin());
    }

    core::Journal& journal = core::ProcessJournal();
    journal.Start(core::JournalFilePath(o.home));

    radio::RadioLink link;
    std::string port = o.port;
    std::vector<std::string> denied;
    if (port.empty()) port = FindReader(link, denied);
    if (port.empty() || !link.ReadReaderInfo(port)) {
        // A reader the user may not open is no missing reader: say what to do about it.
        if (!o.port.empty() && radio::ProbeSerialPort(o.port) == radio::PortAccess::kDenied)
            denied = {o.port};
        for (const std::string& d : denied) {
            std::cerr << radio::NoAccessText(d) << "\n";
            core::AddJournalEntry(core::kJournalWarning, radio::NoAccessText(d));
        }
        if (denied.empty()) std::cerr << radio::kNoReaderText << "\n";
        journal.Stop();
        return 1;
    }
    std::cout << "Радиосчитыватель № " << link.ReaderSerial() << " на " << port << " (версия "
              << link.ReaderVersion() << ")\n";

    const reading::ReadingObject* current = nullptr;
    TerminalView view(&current);
    reading::ReadingController controller(link, view, view);
    reading::ReadingOptions ro;
    ro.home = o.home;
    ro.portName = port;
    ro.searchTries =
        o.searchTries > 0
            ? o.searchTries
            : std::max<int>(
                  1, core::LoadSettings(core::SettingsFile(o.home / "Config.ini")).searchTryNum);

    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    const auto list = *objects;
    size_t index = o.objectId ? selected : 0;
    current = &list[index];
    if (!controller.StartReading(!o.objectId, *objects, selected, ro)) {
        journal.Stop();
        return 1;
    }
    // The exit code tells the worst that happened to any object.
    int exitCode = 0;
    auto severity = [](int code) { return code == 3 ? 3 : code == 1 ? 2 : code == 2 ? 1 : 0; };
    bool stopAsked = false;
    for (;;) {
        if (gInterrupted && !stopAsked) {
            stopAsked = true;
            std::cout << "Остановить: чтение прерывается...\n";
            controller.StopReading();
        }
        if (!view.WaitEnded(std::chrono::milliseconds(100))) continue;
        int code = 1;
        switch (controller.Result()) {
            case reading::ReadingResult::kAllRead:
                code = 0;
                break;
            case reading::ReadingResult::kIncomplete:
                code = 2;
                break;
            case reading::ReadingResult::kStoppedOne:
            case reading::ReadingResult::kStoppedAll:
                code = 3;
                break;
            default:
                code = 1;
        }
        if (severity(code) > severity(exitCode)) exitCode = code;
        if (!controller.FinishReading()) break;
        current = &list[++index];
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);

    std::cout << "\nСохранено записей:\n";
    for (const auto& [who, archives] : view.Stored())
        for (const auto& [archive, n] : archives)
            std::cout << fmt::format("  объект {} датчик {} архив {}: {}\n", who.first, who.second,
                                     archive, n);
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << fmt::format("Время: {:.1f} с\n", secs);
    journal.Stop();
    return exitCode;
}
