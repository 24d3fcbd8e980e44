// tankview: the desktop program.
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "core/journal.h"
#include "core/language_choice.h"
#include "core/program_folder.h"
#include "core/settings.h"
#include "core/translation.h"
#include "core/version.h"
#include "platform/automation.h"
#include "reading/schedule.h"
#include "store/startup.h"
#include "ui/close_on_signal.h"
#include "ui/main_window.h"
#include "ui/message_box_prompt.h"
#include "ui/qt_convert.h"
#include "ui/translations.h"
#include "ui/window_title_fit.h"

using tv::core::Translate;
using tv::ui::Q;

namespace {

// The value of --home DIR or --home=DIR before Qt has read the command line; the last one given,
// as Qt takes it.
std::string HomeOption(int argc, char** argv) {
    std::string home;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if ((a == "--home" || a == "-home") && i + 1 < argc)
            home = argv[++i];
        else if (a.rfind("--home=", 0) == 0)
            home = std::string(a.substr(7));
    }
    return home;
}

bool HasOption(int argc, char** argv, const char* option) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], option) == 0) return true;
    return false;
}

// Started by the scheduler task with no desktop to show a window on, Qt would end the process
// before the journal could say why: the journal says it, and true is returned.
bool JournalMissingDisplay(const std::filesystem::path& folder) {
    const auto missing = tv::platform::MissingDisplay();
    if (!missing) return false;
    tv::core::AddJournalEntry(
        tv::core::kJournalError,
        tv::core::TranslateFormat("Автоматический запуск: нет дисплея для окна программы ({})",
                                  *missing));
    tv::core::ProcessJournal().writePending(tv::core::JournalFilePath(folder));
    return true;
}

// The language of every text, the options' help included: --lang for this run, else the folder's
// Config.ini, else the environment. Chosen once, before any window or thread. Returns the
// language --lang names: nullopt when it is not given or names none, which is refused once the
// options are read.
std::optional<tv::core::Language> UseStartLanguage(int argc, char** argv,
                                                   const std::filesystem::path& executable,
                                                   const std::filesystem::path& folder) {
    const auto catalogues = tv::core::CatalogueFolders(executable);
    const auto languageOption = tv::core::LanguageOptionValue(argc, argv);
    const auto chosen = languageOption ? tv::core::ParseLanguage(*languageOption) : std::nullopt;
    const tv::core::Language language =
        chosen ? *chosen
               : tv::core::ProgramLanguage(tv::core::SettingsFile(folder / "Config.ini"),
                                           [](const char* name) { return std::getenv(name); });
    if (!tv::core::UseLanguage(language, catalogues))
        tv::core::AddJournalEntry(
            tv::core::kJournalWarning,
            tv::core::TranslateFormat(
                "Нет исправного каталога сообщений {}; тексты на русском",
                tv::core::CataloguePath(catalogues.front(), language).string()));
    return chosen;
}

// The application's names, icon, language and dialog titles.
void SetUpApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Tankview"));
    tv::ui::InstallLanguage(app, tv::core::CurrentLanguage());
    tv::ui::FitDialogsToTheirTitles(app);
    QApplication::setApplicationVersion(QString::fromStdString(tv::core::ProgramVersion()));
    // The menu entry's name: desktops match the window to its entry and icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("tankview"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("tankview"), QIcon(QStringLiteral(":/tankview-256.png"))));
}

// Reads the command line (Qt answers --help and --version and ends the process). Returns the value
// of --home, or nullopt after the message when --lang was given a value that names no language
// (`languageKnown` false).
std::optional<std::string> ReadCommandLine(const QApplication& app, bool languageKnown) {
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Tankview"));
    options.addHelpOption();
    options.addVersionOption();
    const QCommandLineOption home(
        QStringLiteral("home"),
        Q(Translate("папка программы (по умолчанию: TANKVIEW_HOME, иначе "
                    "~/.local/share/tankview для установленной программы, иначе папка "
                    "исполняемого файла)")),
        QStringLiteral("DIR"));
    options.addOption(home);
    const QCommandLineOption scheduledOption(
        QStringLiteral("scheduled"),
        Q(Translate("запуск задачей планировщика: считать, если по расписанию пора, иначе "
                    "завершиться")));
    options.addOption(scheduledOption);
    const QCommandLineOption languageChoice(
        QStringLiteral("lang"),
        Q(Translate("язык текстов на этот запуск: ru или en (по умолчанию: язык из общих настроек, "
                    "иначе из LANGUAGE, LC_ALL, LC_MESSAGES, LANG)")),
        QStringLiteral("ru|en"));
    options.addOption(languageChoice);
    options.process(app);
    if (options.isSet(languageChoice) && !languageKnown) {
        std::cerr << "tankview: "
                  << tv::core::TranslateFormat("язык «{}» неизвестен: ru или en",
                                               options.value(languageChoice).toStdString())
                  << "\n";
        return std::nullopt;
    }
    return options.value(home).toStdString();
}

// Readies the program folder (store::StartUp). The process's exit code when the program ends
// here: another copy runs, or the start failed.
std::optional<int> StartUpEnds(const std::filesystem::path& folder,
                               const std::filesystem::path& executable,
                               tv::ui::MessageBoxPrompt& prompt, tv::core::Journal& journal,
                               tv::core::InstanceLock& lock) {
    // Only a program in a folder of its own is ever replaced by an update and may leave a ".bak".
    const auto ownExecutable =
        tv::core::IsInstalledProgram(executable) ? std::filesystem::path() : executable;
    switch (tv::store::StartUp({folder, ownExecutable}, prompt, journal, lock)) {
        case tv::store::StartupResult::kSecondCopy:
            return 0;
        case tv::store::StartupResult::kEnded:
            // Why the run ended belongs in the journal even though no writer ever started.
            journal.writePending(tv::core::JournalFilePath(folder));
            return 1;
        case tv::store::StartupResult::kReady:
            break;
    }
    return std::nullopt;
}

// The task starts the program on every day a crontab cannot tell apart (the last days of a
// month): it stays only when a reading of the schedule is due now.
bool ScheduledReadingDue(const std::filesystem::path& folder) {
    const auto settings = tv::core::LoadSettings(tv::core::SettingsFile(folder / "Config.ini"));
    return settings.autoread && tv::reading::ReadingDueNear(settings, tv::reading::NowInstant());
}

// The main window until the program ends, with the journal's writer running; the exit code.
int RunMainWindow(const std::filesystem::path& folder, const std::filesystem::path& executable,
                  tv::core::Journal& journal) {
    journal.start(tv::core::JournalFilePath(folder));
    int rc = 0;
    {
        tv::ui::MainWindowOptions windowOptions;
        windowOptions.programFolder = folder;
        windowOptions.executable = executable;
        tv::ui::MainWindow window(windowOptions);
        tv::ui::CloseOnTerminationSignal(&window);
        if (window.startWork()) window.show();
        rc = QApplication::exec();
        // The window ends its reader scan and reading threads before the journal's writer.
    }
    journal.stop();
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before the windowing starts, so that it works on a machine without a display too.
    if (HasOption(argc, argv, "--version")) {
        std::cout << "Tankview v." << tv::core::ProgramVersion() << "\n";
        return 0;
    }
    tv::ui::CatchTerminationSignals();
    const auto executable = tv::core::ExecutablePath(argv[0]);
    // The program folder as the options will name it, for what is needed before Qt starts.
    const auto startFolder = tv::core::ResolveProgramFolder(
        HomeOption(argc, argv), std::getenv("TANKVIEW_HOME"), executable);
    const bool scheduled = HasOption(argc, argv, tv::platform::kScheduledOption);
    if (scheduled && JournalMissingDisplay(startFolder)) return 1;
    const auto chosen = UseStartLanguage(argc, argv, executable, startFolder);

    QApplication app(argc, argv);
    SetUpApplication(app);
    const auto homeOption = ReadCommandLine(app, chosen.has_value());
    if (!homeOption) return 1;
    const auto folder =
        tv::core::ResolveProgramFolder(*homeOption, std::getenv("TANKVIEW_HOME"), executable);
    tv::ui::MessageBoxPrompt prompt;
    tv::core::Journal& journal = tv::core::ProcessJournal();
    tv::core::InstanceLock lock;
    if (const auto rc = StartUpEnds(folder, executable, prompt, journal, lock)) return *rc;
    if (scheduled && !ScheduledReadingDue(folder)) {
        journal.writePending(tv::core::JournalFilePath(folder));
        return 0;
    }
    return RunMainWindow(folder, executable, journal);
}
