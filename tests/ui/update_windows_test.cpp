// The update window and the reader window in the real main window, offscreen: an update found
// on a loopback server is downloaded, put in place and restarts the program; the silent check at
// start opens the window only when it found something; the reader window loads firmware into
// the simulated reader.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include "core/codepage.h"
#include "core/digest.h"
#include "sim/firmware.h"
#include "support/scripted_prompt.h"
#include "support/sim_port.h"
#include "support/temp_dir.h"
#include "ui/application.h"
#include "ui/demo_folder.h"
#include "ui/main_window.h"
#include "ui/update_dialogs.h"
#include "update/loopback_server.h"
#include "update/server.h"
#include "update/updater.h"

namespace tv::ui {
namespace {

namespace fs = std::filesystem;
using test::WaitFor;

// Each test gets a data folder with the fleet's objects, a program file holding kOld, and the
// update server variable pointed at a loopback server that serves kNew at the download path; the
// description itself is set by describe.
class UpdateInWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        test::TestApplication();
        test::AddFleetObjects(dir_.path(), sim::Fleet{});
        test::WriteFileBytes(exe_, kOld);
        ::chmod(exe_.c_str(), 0755);
        ::setenv(update::kUpdateServerVariable, server_.address().c_str(), 1);
        server_.set("/tankview-9", test::Body(kNew));
    }
    // Unset so later tests in the same process do not find this server.
    void TearDown() override { ::unsetenv(update::kUpdateServerVariable); }
    // Writes a Windows-1251 description of count entries whose first is major version 9, with two
    // change lines, the download's address and the upper-case MD5 of kNew; with count 0 no entry
    // is read.
    void describe(int count) {
        server_.set(update::kDescriptionPath,
                    test::Body(core::ToCp1251(
                        "[Inf]\nCount=" + std::to_string(count) +
                        "\n[1]\nMajor=9\nChanges=Новое##Ещё\nurl=" + server_.address() +
                        "/tankview-9\nHash=" + update::UpperHex(core::Md5Hex(kNew)) + "\n")));
    }
    // The window gets no ports, replaces exe_, hands each modal dialog to onDialog before it runs,
    // and records the restart's executable instead of restarting.
    std::unique_ptr<MainWindow> makeWindow() {
        MainWindowOptions o{dir_.path(), [] { return std::vector<std::string>{}; }, &prompt_};
        o.executable = exe_;
        o.beforeUpdateDialog = [this](QDialog& d) { onDialog(d); };
        o.runRestart = [this](const update::RestartPlan& plan) {
            restartedWith_ = plan.executable();
            return true;
        };
        return std::make_unique<MainWindow>(std::move(o));
    }

    const std::string kOld = "#!/bin/sh\necho old\n", kNew = "#!/bin/sh\necho new\n";
    test::TempDir dir_;
    const fs::path exe_ = dir_ / "tankview";
    test::LoopbackServer server_;
    test::ScriptedPrompt prompt_;
    // By default any dialog that opens fails the test.
    std::function<void(QDialog&)> onDialog = [](QDialog&) { ADD_FAILURE() << "no window"; };
    fs::path restartedWith_;
};

TEST_F(UpdateInWindow, FoundUpdateIsInstalledAndTheProgramRestarts) {
    describe(1);
    auto window = makeWindow();
    ASSERT_TRUE(window->startWork());
    window->show();
    std::string shown;
    // The dialog is modal, so it is driven from a timer it owns: every 20 ms until the update
    // button is enabled, which happens once the check is through, then the texts are taken and the
    // button pressed.
    onDialog = [&](QDialog& d) {
        auto& u = dynamic_cast<UpdateDialog&>(d);
        // Once the check is through, "Обновить".
        auto* poll = new QTimer(&d);
        QObject::connect(poll, &QTimer::timeout, &d, [&u, &shown, poll] {
            if (!u.updateButton->isEnabled()) return;
            poll->stop();
            shown = u.heading->text().toStdString() + "|" + u.text->toPlainText().toStdString();
            u.updateButton->click();
        });
        poll->start(20);
    };
    // Returns only after the dialog closed, so shown is filled by now.
    window->updatePressed();
    EXPECT_EQ(shown, "Найдены обновления:|Версия 9.0.0.0\nНовое\nЕщё\n");
    // The main window closes without its question and the restart runs last.
    ASSERT_TRUE(WaitFor([&] { return !restartedWith_.empty(); }));
    EXPECT_EQ(restartedWith_, exe_);
    // The new file is in place and the old one kept beside it with a .bak suffix.
    EXPECT_EQ(test::ReadFileBytes(exe_), kNew);
    EXPECT_EQ(test::ReadFileBytes(exe_.string() + ".bak"), kOld);
    EXPECT_TRUE(prompt_.shown.empty()) << ::testing::PrintToString(prompt_.lines());
}

TEST_F(UpdateInWindow, SilentCheckAtStartOpensTheWindowOnlyForAnUpdate) {
    // The setting that turns on the silent check at start.
    core::SettingsFile(dir_ / "Config.ini").write(core::keys::kAutoUpdate, true);
    describe(0);
    {
        auto window = makeWindow();
        onDialog = [](QDialog&) { ADD_FAILURE() << "no update, no window"; };
        ASSERT_TRUE(window->startWork());
        // The check is through once the description was asked for (and deleted again).
        ASSERT_TRUE(WaitFor([&] { return server_.requests(update::kDescriptionPath) == 1; }));
        // A predicate that is never true makes this wait out its full limit of 300, so a late
        // dialog would still open and fail the test.
        WaitFor([] { return false; }, 300);
    }
    describe(1);
    auto window = makeWindow();
    bool opened = false;
    onDialog = [&](QDialog& d) {
        opened = true;
        auto& u = dynamic_cast<UpdateDialog&>(d);
        EXPECT_TRUE(u.updateButton->isEnabled());
        EXPECT_TRUE(u.autoUpdate->isChecked());
        // A zero timer presses cancel once the dialog's own loop runs; cancelling leaves the file
        // unchanged and no restart pending.
        QTimer::singleShot(0, &d, [&u] { u.cancelButton->click(); });
    };
    ASSERT_TRUE(window->startWork());
    ASSERT_TRUE(WaitFor([&] { return opened; }));
    EXPECT_EQ(test::ReadFileBytes(exe_), kOld);
    EXPECT_FALSE(window->restartPlan().pending());
}

TEST(ReaderInWindow, FirmwareLoadsIntoTheSimulatedReaderWhileTheScanRests) {
    test::TestApplication();
    test::TempDir dir;
    test::AddFleetObjects(dir.path(), sim::Fleet{});
    test::SimPort sim(sim::Fleet{}, core::Now());
    ASSERT_TRUE(sim.ready()) << sim.error();
    // The firmware file carries version 6.2, the text the dialog is expected to show for it.
    const auto file = sim::BuildFirmwareFile(6, 2, 7000, 3);
    test::WriteFileBytes(dir / "new.bin", std::string(file.begin(), file.end()));
    test::ScriptedPrompt prompt;
    const std::string port = sim.path();
    // The only port offered is the simulated one, so the scan finds the reader there.
    MainWindowOptions o{dir.path(), [port] { return std::vector<std::string>{port}; }, &prompt};
    o.chooseFirmware = [&] { return QString::fromStdString((dir / "new.bin").string()); };
    std::string before, after, fileVersion;
    bool enabledWithoutFile = true;
    // before is taken as the dialog opens; the rest runs in its event loop, where browsing takes
    // the file from chooseFirmware and the version is read right after the update click returns.
    o.beforeUpdateDialog = [&](QDialog& d) {
        auto& r = dynamic_cast<ReaderDialog&>(d);
        before = r.version->text().toStdString();
        QTimer::singleShot(0, &d, [&] {
            enabledWithoutFile = r.updateButton->isEnabled();
            r.browseButton->click();
            fileVersion = r.fileVersion->text().toStdString();
            r.updateButton->click();
            after = r.version->text().toStdString();
            d.reject();
        });
    };
    MainWindow window(std::move(o));
    ASSERT_TRUE(window.startWork());
    window.show();
    // The reader window is opened only once the scan has found the reader.
    ASSERT_TRUE(WaitFor([&] { return window.model().reading().progress().readerPresent(); }));
    window.readerLabelClicked();
    EXPECT_EQ(before, "2.4");
    EXPECT_FALSE(enabledWithoutFile);  // "Обновить" waits for a file
    EXPECT_EQ(fileVersion, "Версия файла прошивки: 6.2");
    EXPECT_EQ(after, "6.2");
    EXPECT_EQ(prompt.lines(),
              (std::vector<std::string>{"Сообщение|Обновление прошивки выполнено успешно"}));
    // The scan goes on after the window closed, and finds the reader with its new firmware.
    EXPECT_TRUE(window.model().reading().progress().readerPresent());
}

}  // namespace
}  // namespace tv::ui
