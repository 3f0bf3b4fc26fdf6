#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarn {

enum class ArgumentStatus : std::uint32_t {
    Found = 1,
    NoSuchArgument = 2,
    UnbalancedQuotes = 3,
    EmptyArgument = 4,
};

// Argument n (0 is the program name) of a Windows-style command line, quotes resolved.
// On NoSuchArgument and EmptyArgument output is set empty; on UnbalancedQuotes it is
// left as it was.
ArgumentStatus commandLineArgument(std::string_view commandLine, std::uint32_t n,
                                   std::string& output);

// Where the program's arguments come from: its command-line text on Windows, the
// argument vector the process received on Linux.
class ArgumentSource {
public:
    virtual ~ArgumentSource() = default;
    virtual ArgumentStatus argument(std::uint32_t n, std::string& output) const = 0;
};

class CommandLineText final : public ArgumentSource {
public:
    explicit CommandLineText(std::string text) : text_(std::move(text)) {}
    ArgumentStatus argument(std::uint32_t n, std::string& output) const override {
        return commandLineArgument(text_, n, output);
    }

private:
    std::string text_;
};

// Arguments exactly as received: past the end NoSuchArgument, an empty one EmptyArgument.
class ArgumentVector final : public ArgumentSource {
public:
    explicit ArgumentVector(std::vector<std::string> arguments)
        : arguments_(std::move(arguments)) {}
    ArgumentStatus argument(std::uint32_t n, std::string& output) const override;

private:
    std::vector<std::string> arguments_;
};

// Decimal digits read with 32-bit wrapping and no rejected characters; a leading '-'
// negates.
[[nodiscard]] std::int32_t parseDecimal(std::string_view text);

}  // namespace zarn
