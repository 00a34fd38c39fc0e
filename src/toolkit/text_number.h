// Numbers from and to program text.
#pragma once

#include <cstdint>
#include <string>

// Skips blanks and tabs, takes an optional sign, then "$" with hexadecimal
// digits, "%" with binary digits or plain decimal digits, and stops at the
// first other character. A text without digits gives 0. Values too large for
// 64 bits wrap around.
std::int64_t text_to_integer(const std::string& text);
std::string integer_to_text(std::int64_t value);
