/*
 * Checks text_to_utf8 and text_from_utf8, which convert between Latin-9 bytes and UTF-8. A table
 * of pairs is checked in both directions, and the Latin-9 places that need multi-byte UTF-8 are
 * spot-checked. text_from_utf8 is shown to stop at the first code point above FF or at malformed
 * UTF-8, keeping only the text before it.
 */
#include <gtest/gtest.h>

#include "toolkit/text_codec.h"

namespace {

struct CodecCase {
    const char* latin9;
    const char* utf8;
};

// Both directions agree on these.
const CodecCase round_trips[] = {
    {"Brivane", "Brivane"},
    {"S\xE9pia ", "S\xC3\xA9pia "},
    {"Schlie\xDF" "en Strg + Q", "Schlie\xC3\x9F" "en Strg + Q"},
    {"\xD6" "ffnen", "\xC3\x96" "ffnen"},
    {"\xFF", "\xC3\xBF"},
    {"", ""},
};

TEST(TextCodec, ConvertsBothWays)
{
    for (const CodecCase& c : round_trips) {
        EXPECT_EQ(text_to_utf8(c.latin9), c.utf8) << c.latin9;
        EXPECT_EQ(text_from_utf8(c.utf8), c.latin9) << c.utf8;
    }
}

TEST(TextCodec, MapsTheEightLatin9Places)
{
    EXPECT_EQ(text_to_utf8("\xA4"), "\xE2\x82\xAC");  // euro sign
    EXPECT_EQ(text_to_utf8("\xBC\xBD\xBE"), "\xC5\x92\xC5\x93\xC5\xB8");
    EXPECT_EQ(text_to_utf8("\xA6\xA8\xB4\xB8"), "\xC5\xA0\xC5\xA1\xC5\xBD\xC5\xBE");
}

TEST(TextCodec, TextFromGtkEndsAtTheFirstCodePointAboveFF)
{
    EXPECT_EQ(text_from_utf8("ab\xE2\x82\xAC" "cd"), "ab");
    EXPECT_EQ(text_from_utf8("x\xC4\x80y"), "x");  // U+0100
    EXPECT_EQ(text_from_utf8("ok\xC3"), "ok");      // cut sequence
    EXPECT_EQ(text_from_utf8("ok\xC1\x81"), "ok");  // overlong form
    // A bad first byte leaves nothing, and a null pointer gives an empty result.
    EXPECT_EQ(text_from_utf8("\x80" "z"), "");       // stray continuation byte
    EXPECT_EQ(text_from_utf8(nullptr), "");
}

}  // namespace
