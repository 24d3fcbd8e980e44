#pragma once
// The object editor over a program folder of the window's tests, with the prompt's answers
// scripted and the colours of new channels fixed.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "support/scripted_prompt.h"
#include "window/object_editor_model.h"
#include "window/window_fixture.h"

namespace tv::window {

struct Editor {
    explicit Editor(test::WindowFolder& folder, std::optional<size_t> row = {},
                    std::deque<core::PromptAnswer> answers = {})
        : prompt(std::move(answers)) {
        EXPECT_EQ(store::LoadObjects(folder.paths, objects), store::ObjectsResult::kOk);
        model.emplace(folder.paths, objects, prompt, row);
        model->setColourSource([n = 0u]() mutable { return n++; });
        EXPECT_TRUE(model->open());
    }
    SensorGridModel& sensors() { return model->sensorGrid(); }
    // A complete sensor row at the end.
    void sensor(const std::string& type, const std::string& serial, const std::string& name) {
        sensors().addSensor();
        const size_t row = sensors().rows().size() - 1;
        sensors().chooseType(row, type);
        sensors().commitSerial(row, serial);
        sensors().commitPassword(row, "1234");
        sensors().commitName(row, name);
    }
    store::ObjectList objects;
    test::ScriptedPrompt prompt;
    std::optional<ObjectEditorModel> model;
};

inline std::string FileBytes(const std::filesystem::path& p) {
    return test::ReadFileBytes(p);
}

// An input an editor refuses: what is done on a new object with one fuel sensor (serial 5) and
// the last message shown.
struct Refusal {
    const char* what;
    std::function<void(Editor&)> act;
    std::string message;
};

// Each refusal says its message and leaves the main database as it was. The folder has an
// object "Другой" that owns serial 100100.
inline void ExpectRefusals(std::span<const Refusal> cases) {
    test::WindowFolder folder({"Другой"});
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = FileBytes(folder.paths.mainDatabase());
        Editor e(folder);
        e.sensor("QX-145", "5", "Бак");
        e.prompt.shown.clear();
        c.act(e);
        ASSERT_FALSE(e.prompt.shown.empty());
        EXPECT_EQ(e.prompt.lines().back(), c.message);
        EXPECT_FALSE(e.model->saved());
        EXPECT_EQ(FileBytes(folder.paths.mainDatabase()), before);
    }
}

}  // namespace tv::window
