#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/temp_dir.h"
#include "update/restart.h"

namespace tv::update {
namespace {

namespace fs = std::filesystem;

bool WaitForFile(const fs::path& p) {
    for (int i = 0; i < 200 && !fs::exists(p); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return fs::exists(p);
}

class Restart : public ::testing::Test {
  protected:
    void SetUp() override {
        // The "new executable": records that it ran, with its arguments, once the old is gone.
        test::WriteFileBytes(newExe_, "#!/bin/sh\necho \"$@\" > '" + marker_.string() + "'\n");
        ::chmod(newExe_.c_str(), 0755);
    }
    test::TempDir dir_;
    const fs::path home_ = dir_ / "home dir's";
    const fs::path newExe_ = dir_ / "tankview";
    const fs::path marker_ = dir_ / "started";
};

TEST_F(Restart, NewExecutableStartsOnlyAfterTheOldProcessEnded) {
    // The old program: a real child process that lives until it is told to end.
    const pid_t old = ::fork();
    ASSERT_GE(old, 0);
    if (old == 0) {
        ::pause();
        ::_exit(0);
    }
    std::string error;
    ASSERT_TRUE(StartRestartScript(old, newExe_, home_, &error)) << error;
    EXPECT_TRUE(fs::exists(RestartScriptPath(home_)));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(fs::exists(marker_)) << "started while the old process still ran";
    ::kill(old, SIGTERM);
    // Ended but not yet reaped: a zombie counts as gone.
    ASSERT_TRUE(WaitForFile(marker_));
    ::waitpid(old, nullptr, 0);
    EXPECT_EQ(test::ReadFileBytes(marker_), "--home " + home_.string() + "\n");
}

TEST_F(Restart, ScheduledAndCancelledWritesNothing) {
    RestartPlan plan;
    EXPECT_TRUE(RunRestart(plan, home_, nullptr));
    plan.schedule(newExe_);
    EXPECT_TRUE(plan.pending());
    plan.cancel();
    EXPECT_TRUE(RunRestart(plan, home_, nullptr));
    EXPECT_FALSE(fs::exists(RestartScriptPath(home_)));
    EXPECT_FALSE(fs::exists(home_));
}

TEST_F(Restart, ScriptLeftFromBeforeIsReplaced) {
    fs::create_directories(RestartScriptPath(home_).parent_path());
    test::WriteFileBytes(RestartScriptPath(home_), "echo old > /dev/null\n");
    // A process that has already ended: the script starts the new executable at once.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    ASSERT_TRUE(StartRestartScript(gone, newExe_, home_, nullptr));
    ASSERT_TRUE(WaitForFile(marker_));
    const std::string script = test::ReadFileBytes(RestartScriptPath(home_));
    EXPECT_EQ(script.find("echo old"), std::string::npos);
    EXPECT_EQ(script.rfind("#!/bin/sh\n", 0), 0u);
}

}  // namespace
}  // namespace tv::update
