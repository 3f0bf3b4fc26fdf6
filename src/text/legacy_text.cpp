/*
 * Checks whether bytes are UTF-8, converts those that are not from Windows-1252, and masks control
 * characters for display. The validity check steers both other public functions: it decides
 * whether a text is kept or converted, and how its bytes from 0x80 to 0x9F are read when masking.
 * The verdict covers the whole text, so one malformed byte makes all of it count as single-byte
 * text.
 */
#include "text/legacy_text.h"

#include <array>
#include <cstdint>

namespace zarn {

namespace {

// Windows-1252 from 0x80 to 0x9F. The five bytes the code page leaves undefined keep
// their own value as a code point, as Windows itself converts them.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Stops at three-byte forms, which is enough for its callers: they pass single bytes or table
// entries, the highest being 0x2122. For example, 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        std::size_t length = 0;
        char32_t c = 0;
        char32_t smallest = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            c = lead & 0x1F;
            smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            c = lead & 0x0F;
            smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            c = lead & 0x07;
            smallest = 0x10000;
        } else {
            return false;
        }
        // Must come before the loop below, which reads up to length - 1 bytes past the lead; a
        // sequence cut off at the end is invalid.
        if (i + length > bytes.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            c = (c << 6) | (next & 0x3F);
        }
        // The bit patterns alone would let overlong forms through: C0 80 decodes to 0, below the
        // 0x80 that two bytes must reach.
        if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::string headerTextAsUtf8(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto b = static_cast<std::uint8_t>(byte);
        if (b >= 0x80 && b < 0xA0) {
            appendUtf8(out, kHighControls[b - 0x80]);
        } else {
            // From 0xA0 on the code page is Latin-1, whose bytes are their code points.
            appendUtf8(out, b);
        }
    }
    return out;
}

std::string textWithoutControls(std::string_view text, bool keepLineEnds) {
    // In valid UTF-8, bytes 0x80 to 0x9F can be continuation bytes, as 0x82 is in E2 82 AC, and
    // replacing them would break the character.
    const bool utf8 = isValidUtf8(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        // '\r' is not kept, so "\r\n" comes out as "?\n" even with keepLineEnds.
        const bool lineEnd = text[i] == '\n' || text[i] == '\t';
        const bool control = (byte < 0x20 && !(keepLineEnds && lineEnd)) || byte == 0x7F ||
                             (!utf8 && byte >= 0x80 && byte < 0xA0);
        // U+0080 to U+009F in UTF-8: the two bytes of one C1 control.
        const bool utf8Control = utf8 && byte == 0xC2 && i + 1 < text.size() &&
                                 static_cast<std::uint8_t>(text[i + 1]) < 0xA0;
        out.push_back(control || utf8Control ? '?' : text[i]);
        // Skips the second byte of the pair, so C2 85 gives one '?' and leaves no stray
        // continuation byte.
        if (utf8Control) ++i;
    }
    return out;
}

}  // namespace zarn
