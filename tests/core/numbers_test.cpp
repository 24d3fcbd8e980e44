/*
 * Checks which texts IntegerFromText and RealFromText accept under their default rules and under
 * four NumberRules presets, and that the integer reader refuses values that do not fit the type
 * asked for. In each row an empty optional means the text is rejected under that column's rule.
 */
#include "core/numbers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tv::core {
namespace {

// The rules the program reads its numbers by, each as its callers use it.
constexpr NumberRules kSignedStrict{.plusSign = true};  // the main database's numbers as texts
// leadingOnly reads only the number at the start and ignores what follows, so "5x" gives 5, "12,5"
// gives 12 and "1e400" gives 1. kLeadingWhitespace also accepts "\n5", which kLeadingSpaces in
// kTypedLitres rejects.
constexpr NumberRules kStoredSerial{
    .blanks = Blanks::kLeadingWhitespace, .plusSign = true, .leadingOnly = true};  // std::stoll
constexpr NumberRules kTypedLitres{
    .blanks = Blanks::kLeadingSpaces, .plusSign = true, .decimalComma = true};    // a grid cell
constexpr NumberRules kIniReal{.blanks = Blanks::kAround, .decimalComma = true};  // Config.ini

TEST(Numbers, EachRuleTakesWhatItsCallersHaveAlwaysTaken) {
    using I = std::optional<int64_t>;
    using R = std::optional<double>;
    const I no;
    const R none;
    // The columns follow the rules in their order: no rules, kSignedStrict, kStoredSerial, then
    // the two real rules.
    const struct Case {
        std::string text;
        I strict, signedStrict, serial;
        R litres, ini;
    } cases[] = {
        {"5", 5, 5, 5, 5.0, 5.0},
        {"-5", -5, -5, -5, -5.0, -5.0},
        {"+5", no, 5, 5, 5.0, none},
        {" 5", no, no, 5, 5.0, 5.0},
        {"\t5", no, no, 5, 5.0, 5.0},
        {"\n5", no, no, 5, none, none},
        {"5 ", no, no, 5, none, 5.0},
        {"5\r", no, no, 5, none, 5.0},
        {"5x", no, no, 5, none, none},
        {"12,5", no, no, 12, 12.5, 12.5},
        {"12.5", no, no, 12, 12.5, 12.5},
        {"inf", no, no, no, none, none},
        {"nan", no, no, no, none, none},
        {"1e400", no, no, 1, none, none},
        {"9223372036854775807", INT64_MAX, INT64_MAX, INT64_MAX, 9223372036854775807.0,
         9223372036854775807.0},
        {"9223372036854775808", no, no, no, 9223372036854775808.0, 9223372036854775808.0},
        {"", no, no, no, none, none},
        {"  ", no, no, no, none, none},
        {"+", no, no, no, none, none},
        {"x5", no, no, no, none, none},
    };
    for (const Case& c : cases) {
        // The text is quoted so that a blank case such as "  " can be told apart in a failure.
        SCOPED_TRACE("\"" + c.text + "\"");
        EXPECT_EQ(IntegerFromText(c.text), c.strict);
        EXPECT_EQ(IntegerFromText(c.text, kSignedStrict), c.signedStrict);
        EXPECT_EQ(IntegerFromText(c.text, kStoredSerial), c.serial);
        EXPECT_EQ(RealFromText(c.text, kTypedLitres), c.litres);
        EXPECT_EQ(RealFromText(c.text, kIniReal), c.ini);
    }
}

// One past the largest value, such as "2147483648" for int, gives nullopt rather than wrapping;
// "-1" for uint32_t is refused rather than read as 4294967295.
TEST(Numbers, ANumberBeyondTheWantedTypeIsNone) {
    EXPECT_EQ(IntegerFromText<int>("2147483647"), 2147483647);
    EXPECT_EQ(IntegerFromText<int>("2147483648"), std::nullopt);
    EXPECT_EQ(IntegerFromText<uint32_t>("4294967295"), 4294967295u);
    EXPECT_EQ(IntegerFromText<uint32_t>("-1"), std::nullopt);
}

}  // namespace
}  // namespace tv::core
