/*
 * Reads program text as a 64-bit integer, with an optional sign and a "$" (hexadecimal) or "%"
 * (binary) prefix, and writes integers back as plain decimal.
 */
#include "toolkit/text_number.h"

namespace {

int digit_value(char c, int base)
{
    int value;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    else
        return -1;
    // A digit at or above the base ends the number: "%102" stops at the '2' and gives binary 10,
    // that is 2.
    return value < base ? value : -1;
}

}  // namespace

std::int64_t text_to_integer(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i < text.size() && text[i] == '%') {
        base = 2;
        ++i;
    }
    // Unsigned arithmetic: an absurdly long number wraps instead of overflowing.
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = digit_value(text[i], base);
        if (digit < 0)
            break;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    if (negative)
        value = 0 - value;
    return static_cast<std::int64_t>(value);
}

std::string integer_to_text(std::int64_t value)
{
    return std::to_string(value);
}
