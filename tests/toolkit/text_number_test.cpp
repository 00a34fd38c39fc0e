/*
 * Checks text_to_integer and integer_to_text. text_to_integer skips leading blanks and takes an
 * optional sign, then reads $ as hex and % as binary. It stops at the first unusable character and
 * wraps on overflow. integer_to_text writes signed decimal.
 */
#include <gtest/gtest.h>

#include "toolkit/text_number.h"

namespace {

struct NumberCase {
    const char* text;
    std::int64_t expected;
};

// For example "-$ff" reads the sign, the hex prefix and ff to give -255, while "- 5" gives 0
// because no blank may follow the sign.
const NumberCase number_cases[] = {
    {"33", 33},           {"150%", 150},        {" 75", 75},          {"$64", 100},
    {"", 0},              {"abc", 0},           {"\t 12x", 12},       {"-12", -12},
    {"+7", 7},            {"%101", 5},          {"-$ff", -255},       {"$FFz", 255},
    {"%102", 2},          {"  300px", 300},     {"$", 0},             {"-", 0},
    {"- 5", 0},           {"1 2", 1},           {"0", 0},             {"$100", 256},
    {"9223372036854775807", INT64_MAX},
};

TEST(TextToInteger, FollowsTheTextRules)
{
    for (const NumberCase& c : number_cases)
        EXPECT_EQ(text_to_integer(c.text), c.expected) << "text \"" << c.text << "\"";
}

TEST(TextToInteger, WrapsInsteadOfOverflowing)
{
    // 2^64 + 5 wraps to 5; the point is that no overflow trap fires.
    EXPECT_EQ(text_to_integer("18446744073709551621"), 5);
    // 4294967396 is 2^32 + 100, so its low 32 bits give 100.
    EXPECT_EQ(static_cast<std::int32_t>(static_cast<std::uint32_t>(text_to_integer("4294967396"))),
              100);
}

TEST(IntegerToText, WritesDecimal)
{
    EXPECT_EQ(integer_to_text(0), "0");
    EXPECT_EQ(integer_to_text(-42), "-42");
    EXPECT_EQ(integer_to_text(INT64_MIN), "-9223372036854775808");
}

}  // namespace
