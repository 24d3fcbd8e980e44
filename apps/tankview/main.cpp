// tankview: the desktop program.
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include <cstdlib>
#include <cstring>
#include <iostream>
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

}  // namespace

int main(int argc, char** argv) {
    // Answered before the windowing starts, so that it works on a machine without a display too.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--version") {
            std::cout << "Tankview v." << tv::core::ProgramVersion() << "\n";
            return 0;
        }
    }
    tv::ui::CatchTerminationSignals();
    const auto executable = tv::core::ExecutablePath(argv[0]);
    // The program folder as the options will name it, for what is needed before Qt starts.
    const auto startFolder = tv::core::ResolveProgramFolder(
        HomeOption(argc, argv), std::getenv("TANKVIEW_HOME"), executable);
    // Started by the scheduler task: with no desktop to show a window on, Qt would end the
    // process before the journal could say why.
    const bool scheduled = HasOption(argc, argv, tv::platform::kScheduledOption);
    if (scheduled) {
        if (const auto missing = tv::platform::MissingDisplay()) {
            tv::core::AddJournalEntry(
                tv::core::kJournalError,
                tv::core::TranslateFormat(
                    "Автоматический запуск: нет дисплея для окна программы ({})", *missing));
            tv::core::ProcessJournal().writePending(tv::core::JournalFilePath(startFolder));
            return 1;
        }
    }
    // The language of every text, the options' help included: --lang for this run, else the
    // folder's Config.ini, else the environment. Chosen once, before any window or thread; a
    // value of --lang that names no language is refused once the options are read.
    const auto catalogues = tv::core::CatalogueFolders(executable);
    const auto languageOption = tv::core::LanguageOptionValue(argc, argv);
    const auto chosen = languageOption ? tv::core::ParseLanguage(*languageOption) : std::nullopt;
    const tv::core::Language language =
        chosen ? *chosen
               : tv::core::ProgramLanguage(tv::core::SettingsFile(startFolder / "Config.ini"),
                                           [](const char* name) { return std::getenv(name); });
    if (!tv::core::UseLanguage(language, catalogues))
        tv::core::AddJournalEntry(
            tv::core::kJournalWarning,
            tv::core::TranslateFormat("Нет исправного каталога сообщений {}; тексты на русском",
                                      tv::core::CataloguePath(catalogues.front(), language).string()));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tankview"));
    tv::ui::InstallLanguage(app, tv::core::CurrentLanguage());
    tv::ui::FitDialogsToTheirTitles(app);
    QApplication::setApplicationVersion(QString::fromStdString(tv::core::ProgramVersion()));
    // The menu entry's name: desktops match the window to its entry and icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("tankview"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("tankview"), QIcon(QStringLiteral(":/tankview-256.png"))));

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
    if (options.isSet(languageChoice) && !chosen) {
        std::cerr << "tankview: "
                  << tv::core::TranslateFormat("язык «{}» неизвестен: ru или en",
                                               options.value(languageChoice).toStdString())
                  << "\n";
        return 1;
    }

    const auto folder = tv::core::ResolveProgramFolder(options.value(home).toStdString(),
                                                       std::getenv("TANKVIEW_HOME"), executable);
    tv::ui::MessageBoxPrompt prompt;
    tv::core::Journal& journal = tv::core::ProcessJournal();
    tv::core::InstanceLock lock;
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

    if (scheduled) {
        // The task starts the program on every day a crontab cannot tell apart (the last days of
        // a month): it stays only when a reading of the schedule is due now.
        const auto settings = tv::core::LoadSettings(tv::core::SettingsFile(folder / "Config.ini"));
        if (!settings.autoread ||
            !tv::reading::ReadingDueNear(settings, tv::reading::NowInstant())) {
            journal.writePending(tv::core::JournalFilePath(folder));
            return 0;
        }
    }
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
