/*
 * Checks the strict integer parsers toIntOrNull and toLongOrNull: the whole text must be one
 * number in range, or the result is nullopt. The int table carries the syntax rules and runs its
 * accepted texts through the long parser as well; the long table mainly adds the limits of 64
 * bits.
 */
#include "platform/text/Numbers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv::platform::text {
namespace {

TEST(Numbers, ParsesIntsByTheAppsRules) {
    struct Case {
        std::string text;
        std::optional<std::int32_t> value;
    };
    // Range is judged by value and not by digit count, so 42 behind many zeros still parses. The
    // NUL case passes its length because a plain literal would stop at the NUL and test "1". The
    // lowest int is written as -2147483647 - 1 since 2147483648 is no int literal.
    const std::vector<Case> cases = {
        {"0", 0},
        {"42", 42},
        {"+5", 5},
        {"-5", -5},
        {"-0", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"+2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"00000000000000000000042", 42},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1_000", std::nullopt},
        {"1,000", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
        {"3.0", std::nullopt},
        {std::string("1\0", 2), std::nullopt},
        {"\xD9\xA3", 3},                   // ARABIC-INDIC DIGIT THREE
        {"\xEF\xBC\x95\xEF\xBC\x90", 50},  // FULLWIDTH DIGIT FIVE, ZERO
        {"-\xE0\xA5\xA7"
         "2",
         -12},                               // DEVANAGARI DIGIT ONE, then ASCII
        {"\xF0\x9D\x9F\x8F", std::nullopt},  // MATHEMATICAL BOLD DIGIT ONE: outside the BMP
        {"\xC2\xB2", std::nullopt},          // SUPERSCRIPT TWO is no decimal digit
        {"\xE2\x85\xA0", std::nullopt},      // ROMAN NUMERAL ONE
        {"\xEF\xBD\x81", std::nullopt},      // FULLWIDTH a
        {"1\x80", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(toIntOrNull(c.text), c.value);
        // Every int is a long too, and the int rules carry over.
        if (c.value) {
            // Checked only for accepted texts: a text refused as an int may still be a good long,
            // as "2147483648" is.
            EXPECT_EQ(toLongOrNull(c.text), std::optional<std::int64_t>(*c.value));
        }
    }
}

TEST(Numbers, ParsesLongsWithTheirOwnRange) {
    struct Case {
        std::string text;
        std::optional<std::int64_t> value;
    };
    // The first two values lie one step outside the int range. 18446744073709551616 is 2^64, which
    // would wrap to 0 in unsigned 64-bit arithmetic, and 92233720368547758070 is ten times
    // INT64_MAX, so a digit too many must be noticed before or while it is added.
    const std::vector<Case> cases = {
        {"2147483648", 2147483648LL},
        {"-2147483649", -2147483649LL},
        {"9223372036854775807", INT64_MAX},
        {"+9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"92233720368547758070", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"12a", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(toLongOrNull(c.text), c.value);
    }
}

}  // namespace
}  // namespace orv::platform::text
