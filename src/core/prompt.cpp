/*
 * Writes translated captions and texts to the output stream and, for a question, either prints and
 * returns a fixed answer or reads one line of input and maps it to Yes, No or Cancel. Trimmed
 * prepares that line for comparison.
 */
#include "core/prompt.h"

#include <algorithm>
#include <cctype>
#include <istream>
#include <ostream>

#include "core/translation.h"

namespace tv::core {
namespace {

// Strips leading and trailing whitespace and lowercases bytes through the C locale, so " YES\r"
// becomes "yes".
std::string Trimmed(std::string s) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), blank));
    s.erase(std::find_if_not(s.rbegin(), s.rend(), blank).base(), s.end());
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

// The texts come from every layer; those in the catalogue are shown in the user's language.
void StreamPrompt::message(PromptIcon, std::string_view caption, std::string_view text) {
    out_ << Translate(caption) << ": " << Translate(text) << std::endl;
}

PromptAnswer StreamPrompt::ask(PromptIcon, std::string_view caption, std::string_view text,
                               bool withCancel) {
    out_ << Translate(caption) << ": " << Translate(text) << (withCancel ? " [y/n/c] " : " [y/n] ");
    if (fixed_) {
        const char* shown[] = {"y", "n", "c"};
        // The index follows the order of the enumerators kYes, kNo and kCancel. A fixed kCancel is
        // returned even when withCancel is false.
        out_ << shown[static_cast<int>(*fixed_)] << std::endl;
        return *fixed_;
    }
    // Flushed so that the question is shown before getline waits for input.
    out_.flush();
    std::string line;
    if (!std::getline(in_, line)) {
        // The newline ends the question's line when the input ends or fails.
        out_ << std::endl;
        return PromptAnswer::kNo;
    }
    // Russian answers are compared as typed: tolower leaves UTF-8 bytes alone.
    const std::string a = Trimmed(line);
    if (a == "y" || a == "yes" || a == Untranslated("д") || a == Untranslated("да") ||
        a == Untranslated("Д") || a == Untranslated("Да"))
        return PromptAnswer::kYes;
    // Without withCancel, "c" falls through to No.
    if (withCancel && (a == "c" || a == "cancel")) return PromptAnswer::kCancel;
    return PromptAnswer::kNo;
}

}  // namespace tv::core
