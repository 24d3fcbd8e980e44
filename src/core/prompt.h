#pragma once
// Questions and messages of the logic. The logic never shows a window: it talks to the user through
// this interface, which the program answers with message boxes, the command line with its standard
// streams, and the tests with a script.
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace tv::core {

enum class PromptIcon { kNone, kInformation, kWarning, kError, kQuestion };

enum class PromptAnswer { kYes, kNo, kCancel };

class Prompt {
  public:
    virtual ~Prompt() = default;
    // A message with an OK button: caption, text and icon as the caller gives them.
    virtual void message(PromptIcon icon, std::string_view caption, std::string_view text) = 0;
    // A question with Yes and No buttons (and Cancel when `withCancel`).
    virtual PromptAnswer ask(PromptIcon icon, std::string_view caption, std::string_view text,
                             bool withCancel = false) = 0;
};

// The command line's prompt: messages go to `out` as "caption: text"; a question is answered by a
// line on `in` ("y", "yes", "д", "да" mean Yes; anything else, or the end of the input, No), unless
// a fixed answer was given (--yes), which is then printed after the question.
class StreamPrompt : public Prompt {
  public:
    StreamPrompt(std::istream& in, std::ostream& out, std::optional<PromptAnswer> fixed = {})
        : in_(in), out_(out), fixed_(fixed) {}
    void message(PromptIcon icon, std::string_view caption, std::string_view text) override;
    PromptAnswer ask(PromptIcon icon, std::string_view caption, std::string_view text,
                     bool withCancel = false) override;

  private:
    std::istream& in_;
    std::ostream& out_;
    std::optional<PromptAnswer> fixed_;
};

}  // namespace tv::core
