/*
 * Reads integers and reals from text under NumberRules. Digits first strips the blanks the rules
 * allow and a leading '+', which std::from_chars does not take. Parse then needs at least one
 * digit, a value in range and, unless leadingOnly, no text after the number.
 */
#include "core/numbers.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tv::core {
namespace {

std::string_view WithoutBlanks(std::string_view text, Blanks blanks) {
    std::string_view before;
    switch (blanks) {
        case Blanks::kNone:
            return text;
        case Blanks::kLeadingSpaces:
        case Blanks::kAround:
            before = " \t";
            break;
        case Blanks::kLeadingWhitespace:
            before = " \t\n\v\f\r";
            break;
    }
    const size_t first = text.find_first_not_of(before);
    text.remove_prefix(first == std::string_view::npos ? text.size() : first);
    if (blanks == Blanks::kAround) {
        const size_t last = text.find_last_not_of(" \t\r");
        // For " 12 \r" the leading pass leaves "12 \r"; last is 1, so 4 - 1 - 1 = 2 bytes go and
        // "12" remains.
        text.remove_suffix(last == std::string_view::npos ? text.size() : text.size() - last - 1);
    }
    return text;
}

// The digits' text as from_chars takes it: blanks and a '+' the rules allow left out.
std::string_view Digits(std::string_view text, const NumberRules& rules) {
    text = WithoutBlanks(text, rules.blanks);
    if (rules.plusSign && !text.empty() && text.front() == '+') text.remove_prefix(1);
    return text;
}

template <typename T>
std::optional<T> Parse(std::string_view text, const NumberRules& rules) {
    T v{};
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, ec] = std::from_chars(first, last, v);
    // For "12abc" from_chars stops after "12": leadingOnly gives 12, otherwise nullopt. Text that
    // the blanks left empty has no digit and is refused.
    if (ec != std::errc() || end == first || (!rules.leadingOnly && end != last))
        return std::nullopt;
    return v;
}

}  // namespace

std::optional<int64_t> IntegerFromText(std::string_view text, NumberRules rules) {
    return Parse<int64_t>(Digits(text, rules), rules);
}

std::optional<double> RealFromText(std::string_view text, NumberRules rules) {
    std::string digits(Digits(text, rules));
    // Every comma becomes a point, so "1,5" reads 1.5.
    if (rules.decimalComma)
        for (char& c : digits)
            if (c == ',') c = '.';
    const auto v = Parse<double>(digits, rules);
    // from_chars also reads "inf" and "nan"; these are refused here, as a value out of range
    // already was above.
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

}  // namespace tv::core
