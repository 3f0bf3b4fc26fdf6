#include "app/command_line.h"

#include <algorithm>

namespace zarn {

namespace {

// Stands for a blank inside double quotes while the line is cut into arguments. A byte
// 0xFE already in the line is read the same way, so it never separates arguments and
// comes out as a blank.
constexpr char kQuotedBlank = static_cast<char>(0xFE);

}  // namespace

ArgumentStatus commandLineArgument(std::string_view commandLine, std::uint32_t n,
                                   std::string& output) {
    // An odd count of quotes anywhere makes the whole line unreadable, so every argument
    // number gets the same answer and the caller's text is left as it was.
    if (std::count(commandLine.begin(), commandLine.end(), '"') % 2 != 0) {
        return ArgumentStatus::UnbalancedQuotes;
    }

    // The line is taken whole, however long it is.
    std::string line(commandLine);
    bool quoted = false;
    for (char& c : line) {
        if (c == '\t') c = ' ';
        if (c == '"') {
            quoted = !quoted;
        } else if (quoted && c == ' ') {
            c = kQuotedBlank;
        }
    }

    std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) start = line.size();
    for (std::uint32_t index = 0; index < n; ++index) {
        const std::size_t blank = line.find(' ', start);
        if (blank == std::string::npos) {
            output.clear();
            return ArgumentStatus::NoSuchArgument;
        }
        // A run of blanks is one separator; one at the very end leaves an empty argument.
        start = line.find_first_not_of(' ', blank);
        if (start == std::string::npos) start = line.size();
    }
    std::size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();

    output.clear();
    for (std::size_t i = start; i < end; ++i) {
        const char c = line[i];
        if (c == '"') continue;
        output.push_back(c == kQuotedBlank ? ' ' : c);
    }
    return output.empty() ? ArgumentStatus::EmptyArgument : ArgumentStatus::Found;
}

ArgumentStatus ArgumentVector::argument(std::uint32_t n, std::string& output) const {
    if (n >= arguments_.size()) {
        output.clear();
        return ArgumentStatus::NoSuchArgument;
    }
    output = arguments_[n];
    return output.empty() ? ArgumentStatus::EmptyArgument : ArgumentStatus::Found;
}

std::int32_t parseDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    // Every byte counts as a digit of its code minus 48, and the sum wraps at 32 bits:
    // callers bound the result, so a stray letter gives a large value, never a failure.
    std::uint32_t value = 0;
    for (const char c : text) {
        const auto digit = static_cast<std::uint8_t>(static_cast<unsigned char>(c) - 48u);
        value = value * 10u + digit;
    }
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

}  // namespace zarn
