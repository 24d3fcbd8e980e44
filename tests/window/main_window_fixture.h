#pragma once
// A main window model over a program folder of small objects, with the window's thread and
// services played by the test: shared by the tests of the main window's parts.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "support/scripted_prompt.h"
#include "window/main_window_model.h"
#include "window/window_fixture.h"

namespace tv::window {

// For the messages of failed expectations.
inline void PrintTo(Changes c, std::ostream* os) {
    *os << "changes 0x" << std::hex << c.bits();
}

namespace test_window {

inline core::DateTime At(int y, int mo, int d, int h = 0, int mi = 0) {
    return core::EncodeDateTime({y, mo, d, h, mi, 0, 0}).value();
}

// Wednesday 15 May 2024, 13:30.
inline const core::DateTime kNow = At(2024, 5, 15, 13, 30);

// Keeps what the model asked of the window.
struct RecordingHost : MainWindowHost {
    void showJournal(const JournalRequest& r) override { journals.push_back(r); }
    void refresh(Changes c) override { refreshed.push_back(c); }
    std::vector<JournalRequest> journals;
    std::vector<Changes> refreshed;
};

// The window's thread is the test's: calls run where they are made, posted ones when the test
// says so.
struct TestThread : WindowThread {
    bool runAndWait(std::function<void()> call) override {
        call();
        return true;
    }
    void post(std::function<void()> call) override { posted.push_back(std::move(call)); }
    std::vector<std::function<void()>> posted;
};

inline SensorRow Row(std::string serial, std::string alias, std::string name) {
    SensorRow r;
    r.serialText = std::move(serial);
    r.alias = std::move(alias);
    r.name = std::move(name);
    return r;
}

struct Window {
    explicit Window(std::vector<std::string> names, std::deque<core::PromptAnswer> answers = {})
        : folder(std::move(names)),
          prompt(std::move(answers)),
          model(folder.paths, prompt, host, thread, [] { return std::vector<std::string>{}; }) {
        model.setClock([] { return kNow; });
    }
    // As the program starts: objects loaded, the period from the settings, the first row shown.
    void start(int period = kPeriodDay) {
        EXPECT_TRUE(model.loadObjectList());
        model.report().setInitialPeriodChoice(period, kNow);
        model.selectObject(1, false);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& o : objects()) out.push_back(o.Name);
        return out;
    }
    store::ObjectList& objects() { return model.objectList().objects(); }
    const store::ObjectList& objects() const { return model.objectList().objects(); }
    const ShownReport& report() const { return model.shownReport(); }
    const PeriodModel& period() const { return model.period(); }
    int selected() const { return model.objectList().selected(); }

    test::WindowFolder folder;
    test::ScriptedPrompt prompt;
    RecordingHost host;
    TestThread thread;
    MainWindowModel model;
};

}  // namespace test_window
}  // namespace tv::window
