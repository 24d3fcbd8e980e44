// The main window's services of the program itself.
#include "window/program_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "window/main_window_fixture.h"

namespace tv::window {
namespace {

using namespace test_window;

// An update waiting at the end of the run starts the new program; none, and nothing starts.
TEST(ProgramServices, TheRestartRunsOnlyForAWaitingUpdate) {
    Window w({"Автобус"});
    std::vector<std::filesystem::path> started;
    const auto run = [&started](const update::RestartPlan& plan) {
        started.push_back(plan.executable());
        return true;
    };
    w.model.program().restartIfPending(run);
    EXPECT_TRUE(started.empty());
    w.model.program().restartPlan().schedule("/opt/tankview/NewVers");
    w.model.program().restartIfPending(run);
    EXPECT_EQ(started, std::vector<std::filesystem::path>{"/opt/tankview/NewVers"});
}

}  // namespace
}  // namespace tv::window
