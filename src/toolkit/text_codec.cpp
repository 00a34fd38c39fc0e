/*
 * Converts texts between the program's single-byte ISO-8859-15 and GTK's UTF-8. Outward, each byte
 * goes through the Latin-9 table to a code point and is encoded as one to three UTF-8 bytes;
 * inward, only code points up to U+00FF are taken, one byte each.
 */
#include "toolkit/text_codec.h"

#include <cstdint>

namespace {

// The eight places where ISO-8859-15 differs from ISO-8859-1.
std::uint32_t latin9_code_point(unsigned char byte)
{
    switch (byte) {
    case 0xA4: return 0x20AC;  // euro sign
    case 0xA6: return 0x0160;
    case 0xA8: return 0x0161;
    case 0xB4: return 0x017D;
    case 0xB8: return 0x017E;
    case 0xBC: return 0x0152;
    case 0xBD: return 0x0153;
    case 0xBE: return 0x0178;
    default: return byte;
    }
}

void append_utf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // Three bytes are the most needed, since latin9_code_point gives nothing above U+FFFF.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string text_to_utf8(const std::string& text)
{
    std::string out;
    // A quarter more room is reserved, because each byte from 0x80 up becomes two or three UTF-8
    // bytes.
    out.reserve(text.size() + text.size() / 4);
    for (unsigned char byte : text)
        append_utf8(out, latin9_code_point(byte));
    return out;
}

std::string text_from_utf8(const char* utf8)
{
    std::string out;
    // A null pointer gives an empty text.
    if (!utf8)
        return out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        if (p[0] < 0x80) {
            out += static_cast<char>(p[0]);
            p += 1;
            continue;
        }
        // Only two-byte sequences can carry a code point up to U+00FF; the
        // overlong forms C0 and C1 are malformed.
        if ((p[0] == 0xC2 || p[0] == 0xC3) && (p[1] & 0xC0) == 0x80) {
            // C3 A9, for example, gives (0x03 << 6) | 0x29 = 0xE9.
            out += static_cast<char>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
            continue;
        }
        // A lone lead byte before the terminator stops here too: p[1] is then the NUL, which fails
        // the continuation test, so nothing past the end is read.
        break;
    }
    return out;
}
