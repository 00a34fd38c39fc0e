// The program holds its texts in ISO-8859-15; GTK speaks UTF-8. Texts are
// converted here, at the GTK boundary, and nowhere else.
#pragma once

#include <string>

// ISO-8859-15 bytes to UTF-8.
std::string text_to_utf8(const std::string& text);
// UTF-8 from GTK to program text: one byte per code point up to U+00FF; the
// text ends before the first higher code point or malformed sequence.
std::string text_from_utf8(const char* utf8);
