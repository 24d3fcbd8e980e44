#pragma once
// The program's prompt: every message and question is a modal message box over the program.
#include "core/prompt.h"

class QWidget;

namespace tv::ui {

class MessageBoxPrompt : public core::Prompt {
  public:
    // `parent` may be null: the start-up asks before any window exists.
    explicit MessageBoxPrompt(QWidget* parent = nullptr) : parent_(parent) {}
    void message(core::PromptIcon icon, std::string_view caption, std::string_view text) override;
    core::PromptAnswer ask(core::PromptIcon icon, std::string_view caption, std::string_view text,
                           bool withCancel = false) override;

  private:
    QWidget* parent_;
};

}  // namespace tv::ui
