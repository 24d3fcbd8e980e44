// The update window's rules against an update server on the loopback address: what the text box
// shows after a check, the download with its progress, the replacement and the restart, and what
// a wrong digest or "Отмена" leave behind.
#include "window/update_window_model.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/codepage.h"
#include "core/digest.h"
#include "support/in_english.h"
#include "support/scripted_prompt.h"
#include "support/temp_dir.h"
#include "update/loopback_server.h"
#include "update/server.h"
#include "window/queue_thread.h"

namespace tv::window {
namespace {

namespace fs = std::filesystem;

// Each test gets a temporary folder holding an executable "tankview" with kOld, a loopback update
// server, a settings file, a scripted prompt, a queue thread and a restart plan; members are built
// in declaration order, so model_ comes last and is built over all the others.
class UpdateWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        test::WriteFileBytes(dir_ / "tankview", kOld);
        ::chmod((dir_ / "tankview").c_str(), 0755);
        // Counts the model's change notifications.
        model_.setChanged([this] { ++changes_; });
    }
    // Two entries are described: version 1 with two changes joined by "##", whose url points at
    // this server with the given digest, and an entry with Major=0 that does not show in the
    // listing checked below; the text is sent in CP1251.
    void describe(const std::string& hash) {
        server_.set(update::kDescriptionPath,
                    test::Body(core::ToCp1251(
                        "[Inf]\nCount=2\n[1]\nMajor=1\nChanges=Первое##Второе\nurl=" +
                        server_.address() + "/tankview-1\nHash=" + hash +
                        "\n[2]\nMajor=0\nRelease=5\nChanges=Старое\nurl=x\nHash=y\n")));
        server_.set("/tankview-1", test::Body(kNew));
    }
    void check() {
        // A check that is not silent; its result arrives through thread_, so the queue is pumped
        // until checkDone.
        model_.startCheck(false);
        thread_.pumpUntil([&] { return model_.view().checkDone; });
    }

    // The two program texts differ, so a file or digest comparison tells which one is in place.
    const std::string kOld = "#!/bin/sh\necho old\n", kNew = "#!/bin/sh\necho new\n";
    test::TempDir dir_;
    test::LoopbackServer server_;
    core::SettingsFile settings_{dir_ / "Config.ini"};
    test::ScriptedPrompt prompt_;
    QueueThread thread_;
    update::RestartPlan restart_;
    UpdateWindowModel model_{
        {{dir_.path(), dir_ / "tankview", false}, server_.address(), {0, 1, 0, 0}},
        settings_,
        prompt_,
        thread_,
        restart_};
    int changes_ = 0;
};

TEST_F(UpdateWindow, FoundVersionsAreListedAndTheUpdateRestartsTheProgram) {
    // The digest is the upper-case hex MD5 of kNew, matching what the server sends.
    describe(update::UpperHex(core::Md5Hex(kNew)));
    check();
    const UpdateView& v = model_.view();
    EXPECT_EQ(v.heading, "Найдены обновления:");
    // The version line in bold, then the two changes split at "##".
    ASSERT_EQ(v.lines.size(), 3u);
    EXPECT_EQ(v.lines[0].text, "Версия 1.0.0.0");
    EXPECT_TRUE(v.lines[0].bold);
    EXPECT_EQ(v.lines[2].text, "Второе");
    EXPECT_TRUE(v.updateEnabled);
    EXPECT_EQ(v.cancelCaption, "Отмена");
    EXPECT_FALSE(v.marquee);

    bool restarted = false;
    model_.pressUpdate([&] { restarted = true; });
    // Stops on either outcome, so a failed update also ends the wait.
    thread_.pumpUntil([&] { return restarted || v.closeRequested; });
    EXPECT_TRUE(restarted) << ::testing::PrintToString(prompt_.lines());
    EXPECT_TRUE(restart_.pending());
    EXPECT_EQ(restart_.executable(), dir_ / "tankview");
    // The new program replaces the old one, which is kept beside it with ".bak" added.
    EXPECT_EQ(test::ReadFileBytes(dir_ / "tankview"), kNew);
    EXPECT_EQ(test::ReadFileBytes(dir_ / "tankview.bak"), kOld);
    // The progress line ends at the full size of the download.
    EXPECT_EQ(v.progressLine, update::ProgressText(kNew.size(), kNew.size()));
    EXPECT_EQ(v.lines.back().text, "OK");
    EXPECT_TRUE(prompt_.shown.empty());
}

// In English the check's first line and the button are English from the start: the button's
// "Отмена" is "Cancel", never the "Cancelled" of a reading.
TEST_F(UpdateWindow, InEnglishTheCheckAndItsButtonSpeakEnglish) {
    const test::InEnglish english;
    ASSERT_TRUE(english.loaded);
    describe(update::UpperHex(core::Md5Hex(kNew)));
    model_.startCheck(false);
    const UpdateView& v = model_.view();
    ASSERT_EQ(v.lines.size(), 1u);
    EXPECT_EQ(v.lines[0].text, "Checking for updates");
    EXPECT_EQ(v.cancelCaption, "Cancel");
    thread_.pumpUntil([&] { return v.checkDone; });
    EXPECT_EQ(v.lines[0].text, "Version 1.0.0.0");
    EXPECT_EQ(v.cancelCaption, "Cancel");
}

TEST_F(UpdateWindow, WrongDigestKeepsTheProgramAndCancelsTheRestart) {
    // The digest given is kOld's while the server sends kNew, so the check after download fails.
    describe(update::UpperHex(core::Md5Hex(kOld)));
    check();
    // A restart scheduled earlier must be cancelled by the failed update.
    restart_.schedule("left from before");
    model_.pressUpdate([] { ADD_FAILURE() << "no restart after a wrong digest"; });
    thread_.pumpUntil([&] { return model_.view().closeRequested; });
    EXPECT_EQ(prompt_.lines(),
              (std::vector<std::string>{
                  "Ошибка|Произошла ошибка при загрузке файла\r\nКод ошибки: 213"}));
    EXPECT_FALSE(restart_.pending());
    EXPECT_EQ(test::ReadFileBytes(dir_ / "tankview"), kOld);
    // No "NewVers" is left in the folder after the failure.
    EXPECT_FALSE(fs::exists(dir_ / "NewVers"));
}

TEST_F(UpdateWindow, NothingFoundOrNoServer) {
    // Count=0 lists nothing: the window offers "Выход" and keeps the update button off.
    server_.set(update::kDescriptionPath, test::Body("[Inf]\nCount=0\n"));
    check();
    EXPECT_EQ(model_.view().lines.back().text, "Обновлений не найдено.");
    EXPECT_EQ(model_.view().cancelCaption, "Выход");
    EXPECT_FALSE(model_.view().updateEnabled);
    EXPECT_FALSE(model_.updateFound());

    // A loopback address on port 1 stands for a server that cannot be reached.
    UpdateWindowModel down({{dir_.path(), dir_ / "tankview", false}, "http://127.0.0.1:1", {}},
                           settings_, prompt_, thread_, restart_);
    down.startCheck(true);
    EXPECT_TRUE(down.view().lines.empty());  // a silent check shows nothing while it runs
    thread_.pumpUntil([&] { return down.view().checkDone; });
    // The cause is shown with the words, not only journaled.
    const std::string shown = down.view().lines.back().text;
    const std::string words = "Ошибка. Невозможно подключиться к серверу обновлений (";
    // rfind(words, 0) == 0 checks that the line starts with the words; the size check below needs
    // at least one character of cause before the closing parenthesis.
    EXPECT_EQ(shown.rfind(words, 0), 0u) << shown;
    EXPECT_GT(shown.size(), words.size() + 1) << shown;
    EXPECT_EQ(shown.back(), ')') << shown;
}

TEST_F(UpdateWindow, WhatTheServerMayNotSendIsRefusedWithItsReason) {
    using namespace std::chrono_literals;
    update::UpdateLimits limits;
    // With programFloor at 0, the download limit rests on the program in place alone, and the
    // description read is bounded at 300 ms.
    limits.programFloor = 0;
    limits.descriptionTime = 300ms;
    auto model = [&](std::string server, std::string refusal = {}) {
        return std::make_unique<UpdateWindowModel>(
            UpdateWindowModel::Options{{dir_.path(), dir_ / "tankview", false},
                                       std::move(server),
                                       {0, 1, 0, 0},
                                       limits,
                                       std::move(refusal)},
            settings_, prompt_, thread_, restart_);
    };
    // The silent check at start-up against a server that trickles ends at its time bound.
    server_.set(update::kDescriptionPath, test::Trickle(std::string(200, ';'), 50ms));
    auto silent = model(server_.address());
    silent->startCheck(true);
    thread_.pumpUntil([&] { return silent->view().checkDone; });
    EXPECT_EQ(silent->view().lines.back().text.rfind(update::DescriptionTooSlowText(300ms), 0), 0u)
        << silent->view().lines.back().text;
    EXPECT_FALSE(silent->updateFound());

    // A program file without end: the download is refused and the user told why.
    describe(update::UpperHex(core::Md5Hex(kNew)));
    // The program body never ends, so the download is stopped by its size limit.
    server_.set("/tankview-1", test::Endless(kNew));
    auto window = model(server_.address());
    window->startCheck(false);
    thread_.pumpUntil([&] { return window->view().checkDone; });
    window->pressUpdate([] { ADD_FAILURE() << "no restart after a refused download"; });
    thread_.pumpUntil([&] { return window->view().closeRequested; });
    EXPECT_EQ(prompt_.lines(),
              (std::vector<std::string>{
                  "Ошибка|Произошла ошибка при загрузке файла\r\nКод ошибки: 213\r\n" +
                  update::ProgramTooLargeText(4 * kOld.size())}));
    EXPECT_EQ(test::ReadFileBytes(dir_ / "tankview"), kOld);
    EXPECT_FALSE(fs::exists(dir_ / "NewVers"));

    // An address refused: its message, and no server asked.
    const int asked = server_.requests(update::kDescriptionPath);
    // An empty server and a refusal text: the refusal itself becomes the check's result.
    auto refused = model("", "Адрес сервера обновлений отклонён");
    refused->startCheck(false);
    thread_.pumpUntil([&] { return refused->view().checkDone; });
    EXPECT_EQ(refused->view().lines.back().text, "Адрес сервера обновлений отклонён");
    EXPECT_EQ(server_.requests(update::kDescriptionPath), asked);
}

TEST_F(UpdateWindow, CancelAndTheAutoUpdateSetting) {
    describe(update::UpperHex(core::Md5Hex(kNew)));
    check();
    // Cancel after a finished check closes the window and leaves the program and the restart plan
    // untouched.
    model_.pressCancel();
    EXPECT_TRUE(model_.view().closeRequested);
    EXPECT_FALSE(restart_.pending());
    EXPECT_EQ(test::ReadFileBytes(dir_ / "tankview"), kOld);
    EXPECT_FALSE(model_.autoUpdate());
    model_.setAutoUpdate(true);
    // setAutoUpdate writes the kAutoUpdate key to the settings file.
    EXPECT_TRUE(settings_.read(core::keys::kAutoUpdate));
}

}  // namespace
}  // namespace tv::window
