#include "read_command.h"

#include "session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/datetime.h"
#include "core/journal.h"
#include "core/program_folder.h"
#include "core/settings.h"
#include "core/translation.h"
#include "radio/link.h"
#include "radio/serial_port.h"
#include "reading/controller.h"
#include "reading/storage.h"
#include "report/new_drains.h"

namespace {

using namespace tv;

volatile std::sig_atomic_t gInterrupted = 0;
extern "C" void OnInterrupt(int) {
    gInterrupted = 1;
}

// Prints the reading as lines: one per status change of a sensor, progress every tenth.
class TerminalView : public reading::ReadingObserver, public reading::ReadingHost {
  public:
    TerminalView(std::vector<reading::ReadingObject> objects, size_t first)
        : objects_(std::move(objects)), object_(first) {}

    void onReadingThreadEnded() override {
        std::lock_guard lock(m_);
        ended_ = true;
        cv_.notify_all();
    }
    // Waits until the reading thread ended or the user pressed Ctrl+C.
    bool waitEnded(std::chrono::milliseconds slice) {
        std::unique_lock lock(m_);
        cv_.wait_for(lock, slice, [&] { return ended_; });
        const bool e = ended_;
        ended_ = false;
        return e;
    }
    void showMessage(const std::string& caption, const std::string& text, bool) override {
        std::string t = text;
        for (char& c : t)
            if (c == '\r') c = '\n';
        std::lock_guard lock(out_);
        std::cout << core::Translate(caption) << ": " << core::Translate(t) << "\n";
    }
    // The reading moves on to the next object.
    void selectReadObject(size_t object) override { object_ = object; }

    void onObjectStatusText(size_t, const std::string& text) override {
        print(core::TranslateFormat("Объект {}: {}", objectName(), core::Translate(text)));
    }
    void onAllSensorBars(const reading::SensorBar& bar) override {
        if (bar.text != lastAll_)
            print("  " + core::TranslateFormat("все датчики: {}", core::Translate(bar.text)));
        lastAll_ = bar.text;
    }
    void onSearchResults(const std::vector<reading::SearchOutcome>& results) override {
        for (const auto& r : results)
            print("  " + core::TranslateFormat("датчик {}: {}", serial(r.sensor),
                                               core::Translate(r.text)));
    }
    void onSensorBar(std::optional<size_t> sensor, const reading::SensorBar& bar) override {
        const std::string who = sensor ? serial(*sensor) : core::Translate("объект");
        auto& last = bars_[sensor ? static_cast<long>(*sensor) : -1];
        const int tenth = bar.range > 0 ? bar.position * 10 / bar.range : 10;
        if (bar.text == last.first && tenth == last.second) return;
        last = {bar.text, tenth};
        if (bar.range > 1)
            print("  " + core::TranslateFormat("датчик {}: {}", who, core::Translate(bar.text)) +
                  fmt::format(" [{:<10}] {}/{}", std::string(tenth, '#'), bar.position, bar.range));
        else
            print("  " + core::TranslateFormat("датчик {}: {}", who, core::Translate(bar.text)));
    }
    void onSensorStored(size_t sensor, uint8_t archive, int records) override {
        stored_[{objectName(), serial(sensor)}][archive] += records;
    }
    void onNewDrains(size_t, const std::vector<report::NewDrain>& drains) override {
        std::lock_guard lock(out_);
        drains_.insert(drains_.end(), drains.begin(), drains.end());
    }
    void onLastDataTime(size_t, core::DateTime t) override {
        print("  " + core::TranslateFormat("последние данные: {}", core::FormatDateTime(t)));
    }

    // "Сохранено записей:" and a line per sensor and archive.
    void printStored() const {
        std::cout << "\n" << core::Translate("Сохранено записей:") << "\n";
        for (const auto& [who, archives] : stored_)
            for (const auto& [archive, n] : archives)
                std::cout << "  "
                          << core::TranslateFormat("объект {} датчик {} архив {}: {}", who.first,
                                                   who.second, archive, n)
                          << "\n";
    }

    // "Новые сливы:" and a line per drain the reading found and nobody was told of before.
    void printNewDrains() {
        std::lock_guard lock(out_);
        if (drains_.empty()) {
            std::cout << core::Translate("Новых сливов нет") << "\n";
            return;
        }
        std::cout << core::Translate("Новые сливы:") << "\n";
        for (const report::NewDrain& d : drains_) std::cout << "  " << report::DrainText(d) << "\n";
    }

  private:
    const reading::ReadingObject* current() const {
        return object_ < objects_.size() ? &objects_[object_] : nullptr;
    }
    std::string objectName() const { return current() ? std::to_string(current()->id) : "?"; }
    std::string serial(size_t sensor) const {
        if (!current() || sensor >= current()->sensors.size()) return "?";
        return current()->sensors[sensor].serialText;
    }
    void print(const std::string& line) {
        std::lock_guard lock(out_);
        std::cout << line << std::endl;
    }

    const std::vector<reading::ReadingObject> objects_;
    std::atomic<size_t> object_;
    std::mutex m_, out_;
    std::condition_variable cv_;
    bool ended_ = false;
    std::string lastAll_;
    std::map<long, std::pair<std::string, int>> bars_;
    std::map<std::pair<std::string, std::string>, std::map<uint8_t, int>> stored_;
    std::vector<report::NewDrain> drains_;
};

// The objects of the program folder and the one to start with: the object of --object, or the
// first of all. Nullopt after the message.
struct ReadSelection {
    std::vector<reading::ReadingObject> objects;
    size_t first = 0;
    bool all = true;
};

std::optional<ReadSelection> SelectObjects(const std::filesystem::path& home,
                                           std::optional<unsigned> objectId) {
    auto objects = reading::LoadReadingObjects(home);
    if (!objects) {
        std::cerr << core::TranslateFormat("Не удалось открыть базу данных {}",
                                           (home / "Data" / "Base.db").string())
                  << "\n";
        return std::nullopt;
    }
    ReadSelection selection{std::move(*objects), 0, !objectId};
    if (objectId) {
        const auto& list = selection.objects;
        const auto it = std::find_if(list.begin(), list.end(),
                                     [&](const auto& ob) { return ob.id == *objectId; });
        if (it == list.end()) {
            std::cerr << core::TranslateFormat("Объект {} не найден", *objectId) << "\n";
            return std::nullopt;
        }
        selection.first = static_cast<size_t>(it - list.begin());
    }
    return selection;
}

}  // namespace

// The first port on which a reader answers; `denied` gets the devices this user may not open.
static std::string FindReader(radio::RadioLink& link, std::vector<std::string>& denied) {
    const radio::PortSurvey ports = radio::SurveySerialPorts();
    denied = ports.denied;
    for (const auto& port : ports.free) {
        if (link.readReaderInfo(port) || link.readReaderInfo(port)) return port;
        link.closeReaderPort();
    }
    return {};
}

// The reader on `port`, or found on the machine's ports when none is given; its port after a line
// about it, or empty after the message.
std::string ConnectReader(radio::RadioLink& link, const std::string& port) {
    std::vector<std::string> denied;
    const std::string found = port.empty() ? FindReader(link, denied) : port;
    if (found.empty() || !link.readReaderInfo(found)) {
        // A reader the user may not open is no missing reader: say what to do about it.
        if (!port.empty() && radio::ProbeSerialPort(port) == radio::PortAccess::kDenied)
            denied = {port};
        for (const std::string& d : denied) {
            std::cerr << radio::NoAccessMessage(d) << "\n";
            core::AddJournalEntry(core::kJournalWarning, radio::NoAccessMessage(d));
        }
        if (denied.empty()) std::cerr << core::Translate(radio::kNoReaderText) << "\n";
        return {};
    }
    std::cout << core::TranslateFormat("Радиосчитыватель № {} на {} (версия {})",
                                       link.readerSerial(), found, link.readerVersion())
              << "\n";
    return found;
}

namespace {

// --tries, else the search attempts of Config.ini (at least one).
int SearchTries(const std::filesystem::path& home, int tries) {
    if (tries > 0) return tries;
    return std::max<int>(1,
                         core::LoadSettings(core::SettingsFile(home / "Config.ini")).searchTryNum);
}

// The exit code of one object's reading.
int ExitCodeOf(reading::ReadingResult result) {
    switch (result) {
        case reading::ReadingResult::kAllRead:
            return 0;
        case reading::ReadingResult::kIncomplete:
            return 2;
        case reading::ReadingResult::kStoppedOne:
        case reading::ReadingResult::kStoppedAll:
            return 3;
        default:
            return 1;
    }
}

// Of two exit codes the one that tells the worse: stopped, failed, incomplete, all read.
int WorseExitCode(int a, int b) {
    const auto severity = [](int code) {
        return code == 3 ? 3 : code == 1 ? 2 : code == 2 ? 1 : 0;
    };
    return severity(b) > severity(a) ? b : a;
}

// While the guard lives, Ctrl+C and a termination ask the reading to stop (see AwaitReadings).
class InterruptGuard {
  public:
    InterruptGuard() {
        gInterrupted = 0;
        std::signal(SIGINT, OnInterrupt);
        std::signal(SIGTERM, OnInterrupt);
    }
    // The reading is over: a late Ctrl+C lets the command end with its own code rather than kill
    // it while it prints its summary and closes its files.
    ~InterruptGuard() {
        std::signal(SIGINT, SIG_IGN);
        std::signal(SIGTERM, SIG_IGN);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};

// Waits for every object of the reading to end, stopping it once on Ctrl+C; the exit code of the
// worst that happened to any object.
int AwaitReadings(reading::ReadingController& controller, TerminalView& view) {
    int exitCode = 0;
    bool stopAsked = false;
    for (;;) {
        if (gInterrupted && !stopAsked) {
            stopAsked = true;
            std::cout << core::Translate("Остановить: чтение прерывается...") << "\n";
            controller.stopReading();
        }
        if (!view.waitEnded(std::chrono::milliseconds(100))) continue;
        exitCode = WorseExitCode(exitCode, ExitCodeOf(controller.result()));
        if (!controller.finishReading()) return exitCode;
    }
}

// The journal of the program folder runs while the guard lives.
class JournalRun {
  public:
    explicit JournalRun(const std::filesystem::path& home) {
        core::ProcessJournal().start(core::JournalFilePath(home));
    }
    ~JournalRun() { core::ProcessJournal().stop(); }
    JournalRun(const JournalRun&) = delete;
    JournalRun& operator=(const JournalRun&) = delete;
};

}  // namespace

CLI::App* AddReadCommand(CLI::App& app, ReadCommandOptions& options) {
    CLI::App* read = app.add_subcommand(
        "read", core::Translate("считать датчики одного объекта или всех объектов"));
    auto* object = read->add_option_function<unsigned>(
        "--object", [&options](const unsigned& id) { options.objectId = id; },
        core::Translate("ID объекта для считывания"));
    read->add_flag("--all", options.all, core::Translate("считать все объекты по порядку списка"))
        ->excludes(object);
    read->add_option(
        "--port", options.port,
        core::Translate("последовательный порт радиосчитывателя (по умолчанию: найти)"));
    read->add_option("--tries", options.searchTries,
                     core::Translate("попыток поиска на объект (по умолчанию: SearchTryNum из "
                                     "Config.ini)"));
    return read;
}

int RunReadCommand(const CliContext& cli, const ReadCommandOptions& o) {
    if (!o.objectId && !o.all) {
        std::cerr << "read: " << core::Translate("укажите --object ID или --all") << "\n";
        return 1;
    }
    const auto started = std::chrono::steady_clock::now();
    // Ctrl+C from the first moment: before the reading starts it ends the command as stopped too.
    const InterruptGuard interrupts;
    // One running copy per program folder, and a main database that is fit to be written.
    cli::Session session(cli);
    if (!session.start(false)) return 1;
    auto selection = SelectObjects(cli.home, o.objectId);
    if (!selection) return 1;
    const JournalRun journal(cli.home);

    radio::RadioLink link;
    reading::ReadingOptions options;
    options.home = cli.home;
    options.portName = ConnectReader(link, o.port);
    if (options.portName.empty()) return 1;
    options.searchTries = SearchTries(cli.home, o.searchTries);

    TerminalView view(selection->objects, selection->first);
    reading::ReadingController controller(link, view, view);
    if (gInterrupted) return 3;
    if (!controller.startReading(selection->all, std::move(selection->objects), selection->first,
                                 options))
        return 1;
    const int exitCode = AwaitReadings(controller, view);

    view.printStored();
    view.printNewDrains();
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << core::TranslateFormat("Время: {:.1f} с", secs) << "\n";
    return exitCode;
}
