#include "text/text_routines.h"

#include "text/division.h"

#include <optional>

namespace zarn {

namespace {

std::string reversedText(std::string_view source) {
    return std::string(source.rbegin(), source.rend());
}

// 1-based position of pattern in text from position start on; 0 when absent, -1 when
// the pattern is at least as long as the text, -2 when start is out of range.
std::int32_t findText(std::int32_t start, std::string_view text, std::string_view pattern) {
    if (start < 1) return -2;
    // A pattern as long as the text is never found, not even in an equal text; callers
    // that look for an extension rely on a bare "." not matching itself.
    if (pattern.size() >= text.size()) return -1;
    const std::size_t lastStart = text.size() - pattern.size() + 1;
    if (static_cast<std::size_t>(start) > lastStart) return -2;
    const std::size_t found = text.find(pattern, static_cast<std::size_t>(start) - 1);
    if (found == std::string_view::npos) return 0;
    return static_cast<std::int32_t>(found + 1);
}

std::string decimalText(std::int32_t value) {
    if (value >= 0) return unsignedDecimalText(static_cast<std::uint32_t>(value));
    // The magnitude of the most negative value does not fit a signed 32-bit number.
    const std::uint32_t magnitude = 0u - static_cast<std::uint32_t>(value);
    // Appended rather than added: GCC 12 takes "-" + digits for an overlapping copy.
    std::string text(1, '-');
    text += unsignedDecimalText(magnitude);
    return text;
}

}  // namespace

std::string rightText(std::string_view source, std::size_t n) {
    if (n >= source.size()) return std::string(source);
    return std::string(source.substr(source.size() - n));
}

std::string lowerCaseAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        // Only A to Z: bytes above 127 belong to the code page and must stay as they are.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return result;
}

std::string unsignedDecimalText(std::uint32_t value) {
    std::string digits;
    do {
        digits.push_back(static_cast<char>('0' + value % 10));
        value /= 10;
    } while (value != 0);
    return reversedText(digits);
}

std::string paddedDecimalText(std::int32_t value, std::size_t width) {
    std::string digits = decimalText(value);
    if (digits.size() >= width) return digits;
    return std::string(width - digits.size(), '0') + digits;
}

std::string groupedNumberText(std::uint64_t value) {
    std::string digits;
    if (value <= 0xFFFFFFFFu) {
        digits = unsignedDecimalText(static_cast<std::uint32_t>(value));
    } else {
        std::uint64_t rest = value;
        do {
            const Division step = divide64By32(rest, 10);
            digits.push_back(static_cast<char>('0' + step.remainder));
            rest = step.quotient;
        } while (rest != 0);
        digits = reversedText(digits);
    }

    std::string grouped;
    std::size_t first = digits.size() % 3;
    if (first == 0) first = 3;
    grouped.append(digits, 0, first);
    for (std::size_t at = first; at < digits.size(); at += 3) {
        grouped += ", ";
        grouped.append(digits, at, 3);
    }
    return grouped;
}

namespace {

std::optional<std::size_t> lastSeparator(std::string_view path, char separator) {
    const std::size_t at = path.rfind(separator);
    if (at == std::string_view::npos) return std::nullopt;
    return at;
}

}  // namespace

std::string fileNamePart(std::string_view path, char separator) {
    if (path.size() <= 2) return std::string(path);
    const auto at = lastSeparator(path, separator);
    if (!at || *at + 1 == path.size()) return std::string(path);
    return std::string(path.substr(*at + 1));
}

std::string folderWithSeparator(std::string_view path, char separator) {
    const auto at = lastSeparator(path, separator);
    if (!at) return std::string(path);
    return std::string(path.substr(0, *at + 1));
}

std::string folderPart(std::string_view path, char separator) {
    const auto at = lastSeparator(path, separator);
    if (!at) return ".";
    // A file directly under the root: cutting the separator would leave no folder at all,
    // and an empty output folder cannot be created. The root itself is the folder.
    if (*at == 0) return std::string(1, separator);
    return std::string(path.substr(0, *at));
}

std::string stripExtension(std::string_view name) {
    std::int32_t last = 0;
    std::int32_t found = findText(1, name, ".");
    while (found > 0) {
        last = found;
        found = findText(found + 1, name, ".");
    }
    if (last == 0) return std::string(name);
    return std::string(name.substr(0, static_cast<std::size_t>(last) - 1));
}

}  // namespace zarn
