#pragma once
// Numbers read from texts: a database's or a file's, a cell as typed. One parser per kind; what a
// caller lets around the digits is named in its NumberRules, so that each place keeps the rule it
// has always had.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace tv::core {

// Which blanks around the number are skipped.
enum class Blanks {
    kNone,               // none: the text is the number
    kLeadingSpaces,      // spaces and tabs before it (a cell as typed)
    kLeadingWhitespace,  // any whitespace before it (" \t\n\v\f\r"), as std::stoll skips
    kAround,             // spaces and tabs before it; spaces, tabs and CRs after it (INI values)
};

struct NumberRules {
    Blanks blanks = Blanks::kNone;
    bool plusSign = false;      // a '+' may come before the digits ('-' always may)
    bool leadingOnly = false;   // the number may be followed by anything (std::stoll's rule)
    bool decimalComma = false;  // reals: a comma stands for the decimal point
};

// The strict rule: decimal digits with an optional '-', nothing else.
inline constexpr NumberRules kStrictNumber{};

// A whole decimal number by `rules`; nullopt for anything else, an empty text and a number beyond
// int64_t.
std::optional<int64_t> IntegerFromText(std::string_view text, NumberRules rules = kStrictNumber);

// The same, nullopt also for a number beyond T.
template <typename T>
std::optional<T> IntegerFromText(std::string_view text, NumberRules rules = kStrictNumber) {
    const auto v = IntegerFromText(text, rules);
    if (!v || !std::in_range<T>(*v)) return std::nullopt;
    return static_cast<T>(*v);
}

// A finite real in the C locale's notation ("12.5", "-1e3") by `rules`, whatever the process's
// locale; nullopt for anything else, "inf", "nan" and a value beyond double.
std::optional<double> RealFromText(std::string_view text, NumberRules rules = kStrictNumber);

}  // namespace tv::core
