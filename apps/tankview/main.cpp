// tankview: the desktop program.
#include <QApplication>
#include <QCommandLineParser>

#include <cstdlib>

#include "core/journal.h"
#include "core/program_folder.h"
#include "store/startup.h"
#include "ui/close_on_signal.h"
#include "ui/main_window.h"
#include "ui/message_box_prompt.h"
#include "ui/translations.h"

int main(int argc, char** argv) {
    tv::ui::CatchTerminationSignals();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tankview"));
    tv::ui::InstallRussian(app);

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Tankview"));
    options.addHelpOption();
    const QCommandLineOption home(
        QStringLiteral("home"),
        QStringLiteral("program folder (default: TANKVIEW_HOME, else the folder of the program)"),
        QStringLiteral("DIR"));
    options.addOption(home);
    options.process(app);

    const auto executable = tv::core::ExecutablePath(argv[0]);
    const auto folder = tv::core::ResolveProgramFolder(options.value(home).toStdString(),
                                                       std::getenv("TANKVIEW_HOME"), executable);
    tv::ui::MessageBoxPrompt prompt;
    tv::core::Journal& journal = tv::core::ProcessJournal();
    tv::core::InstanceLock lock;
    switch (tv::store::StartUp({folder, executable}, prompt, journal, lock)) {
        case tv::store::StartupResult::kSecondCopy:
            return 0;
        case tv::store::StartupResult::kEnded:
            // Why the run ended belongs in the journal even though no writer ever started.
            journal.writePending(tv::core::JournalFilePath(folder));
            return 1;
        case tv::store::StartupResult::kReady:
            break;
    }

    journal.start(tv::core::JournalFilePath(folder));
    int rc = 0;
    {
        tv::ui::MainWindow window({folder});
        tv::ui::CloseOnTerminationSignal(&window);
        if (window.StartWork()) window.show();
        rc = QApplication::exec();
        // The window ends its reader scan and reading threads before the journal's writer.
    }
    journal.stop();
    return rc;
}
