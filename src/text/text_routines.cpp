#include "text/text_routines.h"

#include "text/division.h"

#include <optional>

namespace zarn {

std::string MidText(std::string_view source, std::size_t index, std::size_t count) {
    if (index >= source.size()) return {};
    return std::string(source.substr(index, count));
}

std::string RightText(std::string_view source, std::size_t n) {
    if (n >= source.size()) return std::string(source);
    return std::string(source.substr(source.size() - n));
}

std::string ReversedText(std::string_view source) {
    return std::string(source.rbegin(), source.rend());
}

std::string LowerCaseAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        // Only A to Z: bytes above 127 belong to the code page and must stay as they are.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return result;
}

std::int32_t FindText(std::int32_t start, std::string_view text, std::string_view pattern) {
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

std::string ReplaceFirst(std::string_view text, std::string_view find,
                         std::string_view replacement) {
    std::string result(text);
    if (find.empty()) return result;
    const std::size_t found = result.find(find);
    if (found != std::string::npos) result.replace(found, find.size(), replacement);
    return result;
}

std::string DecimalText(std::int32_t value) {
    if (value >= 0) return UnsignedDecimalText(static_cast<std::uint32_t>(value));
    // The magnitude of the most negative value does not fit a signed 32-bit number.
    const std::uint32_t magnitude = 0u - static_cast<std::uint32_t>(value);
    return "-" + UnsignedDecimalText(magnitude);
}

std::string UnsignedDecimalText(std::uint32_t value) {
    std::string digits;
    do {
        digits.push_back(static_cast<char>('0' + value % 10));
        value /= 10;
    } while (value != 0);
    return ReversedText(digits);
}

std::string PaddedDecimalText(std::int32_t value, std::size_t width) {
    std::string digits = DecimalText(value);
    if (digits.size() >= width) return digits;
    return std::string(width - digits.size(), '0') + digits;
}

std::string GroupedNumberText(std::uint64_t value) {
    std::string digits;
    if (value <= 0xFFFFFFFFu) {
        digits = UnsignedDecimalText(static_cast<std::uint32_t>(value));
    } else {
        std::uint64_t rest = value;
        do {
            const Division step = divide64By32(rest, 10);
            digits.push_back(static_cast<char>('0' + step.remainder));
            rest = step.quotient;
        } while (rest != 0);
        digits = ReversedText(digits);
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

std::string FileNamePart(std::string_view path, char separator) {
    if (path.size() <= 2) return std::string(path);
    const auto at = lastSeparator(path, separator);
    if (!at || *at + 1 == path.size()) return std::string(path);
    return std::string(path.substr(*at + 1));
}

std::string FolderWithBackslash(std::string_view path, char separator) {
    const auto at = lastSeparator(path, separator);
    if (!at) return std::string(path);
    return std::string(path.substr(0, *at + 1));
}

std::string FolderPart(std::string_view path, char separator) {
    const auto at = lastSeparator(path, separator);
    if (!at) return ".";
    // A file directly under the root: cutting the separator would leave no folder at all,
    // and an empty output folder cannot be created. The root itself is the folder.
    if (*at == 0) return std::string(1, separator);
    return std::string(path.substr(0, *at));
}

std::string StripExtension(std::string_view name) {
    std::int32_t last = 0;
    std::int32_t found = FindText(1, name, ".");
    while (found > 0) {
        last = found;
        found = FindText(found + 1, name, ".");
    }
    if (last == 0) return std::string(name);
    return std::string(name.substr(0, static_cast<std::size_t>(last) - 1));
}

}  // namespace zarn
