/*
 * Lets a test see and answer the program's messages and questions. message() and ask() both append
 * what they were shown to `shown`, in order. ask() also answers from the queue given at
 * construction, taking the front answer first. An empty script suits a test that expects no
 * questions, and allAnswered() tells whether every scripted answer was used.
 */
#pragma once
// A prompt that answers questions from a script and keeps everything it was shown.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/prompt.h"

namespace tv::test {

struct Shown {
    core::PromptIcon icon;
    std::string caption;
    std::string text;
    bool question = false;
};

class ScriptedPrompt : public core::Prompt {
  public:
    explicit ScriptedPrompt(std::deque<core::PromptAnswer> answers = {})
        : answers_(std::move(answers)) {}

    void message(core::PromptIcon icon, std::string_view caption, std::string_view text) override {
        shown.push_back({icon, std::string(caption), std::string(text), false});
    }
    core::PromptAnswer ask(core::PromptIcon icon, std::string_view caption, std::string_view text,
                           bool) override {
        shown.push_back({icon, std::string(caption), std::string(text), true});
        if (answers_.empty()) {
            // A question beyond the script fails the test but lets it go on, and is answered kNo.
            ADD_FAILURE() << "question not in the script: " << text;
            return core::PromptAnswer::kNo;
        }
        const core::PromptAnswer a = answers_.front();
        answers_.pop_front();
        return a;
    }

    bool allAnswered() const { return answers_.empty(); }
    // "caption|text" of everything shown, in order; questions marked with "?".
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const Shown& s : shown)
            out.push_back((s.question ? "?" : "") + s.caption + "|" + s.text);
        return out;
    }

    std::vector<Shown> shown;

  private:
    std::deque<core::PromptAnswer> answers_;
};

}  // namespace tv::test
