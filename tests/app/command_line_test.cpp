#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace zarn {
namespace {

constexpr auto Found = ArgumentStatus::Found;
constexpr auto NoSuch = ArgumentStatus::NoSuchArgument;
constexpr auto Unbalanced = ArgumentStatus::UnbalancedQuotes;
constexpr auto Empty = ArgumentStatus::EmptyArgument;

struct ArgumentCase {
    const char* line;
    std::uint32_t n;
    ArgumentStatus status;
    const char* output;
};

const ArgumentCase kCases[] = {
    // A program path and an option value in quotes, two blanks before the last option.
    {R"("C:\Program Files\Tool\Zarn.exe" /i="D:\My Files\a.avi"  /q)", 0, Found,
     R"(C:\Program Files\Tool\Zarn.exe)"},
    {R"("C:\Program Files\Tool\Zarn.exe" /i="D:\My Files\a.avi"  /q)", 1, Found,
     R"(/i=D:\My Files\a.avi)"},
    {R"("C:\Program Files\Tool\Zarn.exe" /i="D:\My Files\a.avi"  /q)", 2, Found, "/q"},
    {R"("C:\Program Files\Tool\Zarn.exe" /i="D:\My Files\a.avi"  /q)", 3, NoSuch, ""},
    {R"("C:\Program Files\Tool\Zarn.exe" /i="D:\My Files\a.avi"  /q)", 70, NoSuch, ""},

    {"zarn.exe    a     b", 1, Found, "a"},
    {"zarn.exe    a     b", 2, Found, "b"},
    {"   zarn.exe a", 0, Found, "zarn.exe"},
    {"   zarn.exe a", 1, Found, "a"},

    // Trailing blanks leave one more, empty, argument.
    {"zarn.exe /q ", 1, Found, "/q"},
    {"zarn.exe /q ", 2, Empty, ""},
    {"zarn.exe /q   ", 2, Empty, ""},
    {"zarn.exe /q ", 3, NoSuch, ""},

    // Two quotes alone are an empty argument; what follows can still be asked for.
    {R"(zarn.exe "" /q)", 1, Empty, ""},
    {R"(zarn.exe "" /q)", 2, Found, "/q"},

    // Quotes are dropped wherever they stand.
    {R"(zarn.exe /o="C:\My Out")", 1, Found, R"(/o=C:\My Out)"},
    {R"(zarn.exe a""b)", 1, Found, "ab"},
    {R"(zarn.exe "a b"c" d")", 1, Found, "a bc d"},
    // Quotes pair in order, so the third opens a new quoted stretch.
    {R"(zarn.exe "a"" b")", 1, Found, "a b"},
    {R"(zarn.exe "a"" b")", 2, NoSuch, ""},
    {R"(zarn.exe "a" "b")", 2, Found, "b"},

    // Tabs: inside quotes a blank, outside a separator.
    {"zarn.exe \"a\tb\"", 1, Found, "a b"},
    {"zarn.exe\ta\tb", 1, Found, "a"},
    {"zarn.exe\ta\tb", 2, Found, "b"},
    {"zarn.exe \t a", 1, Found, "a"},

    // A byte 0xFE (thorn in Western code pages) comes out as a blank and separates
    // nothing.
    {"zarn.exe a\xFE"
     "b c",
     1, Found, "a b"},
    {"zarn.exe a\xFE"
     "b c",
     2, Found, "c"},
    {"zarn.exe \"a\xFE"
     "b\" c",
     1, Found, "a b"},

    // Blanks only: an empty program name and nothing after it.
    {"   ", 0, Empty, ""},
    {"   ", 1, NoSuch, ""},
    {"", 0, Empty, ""},
    {"", 1, NoSuch, ""},
    {"zarn.exe", 1, NoSuch, ""},
    {R"("" a)", 0, Empty, ""},
    {R"("" a)", 1, Found, "a"},
};

TEST(CommandLineArgument, SplitsAndUnquotes) {
    for (const auto& c : kCases) {
        std::string output = "previous";
        EXPECT_EQ(commandLineArgument(c.line, c.n, output), c.status)
            << "[" << c.line << "] " << c.n;
        EXPECT_EQ(output, c.output) << "[" << c.line << "] " << c.n;
    }
}

TEST(CommandLineArgument, AnOddCountOfQuotesAnswersEveryCallTheSameAndKeepsTheOutput) {
    const char* lines[] = {
        R"("C:\Tool\Zarn.exe /i=a.avi)",
        R"(zarn.exe /i="a b.avi)",
        R"(zarn.exe a"b"c"d)",
        R"(")",
    };
    for (const char* line : lines) {
        for (std::uint32_t n : {0u, 1u, 2u, 5u}) {
            std::string output = "previous";
            EXPECT_EQ(commandLineArgument(line, n, output), Unbalanced) << line << " " << n;
            EXPECT_EQ(output, "previous") << line << " " << n;
        }
    }
}

TEST(CommandLineArgument, TakesLongLinesWhole) {
    const std::string longPath = "D:\\" + std::string(700, 'p') + " x\\" + std::string(300, 'q');
    const std::string line = "zarn.exe /s=900 \"/i=" + longPath + "\" " + std::string(200, 'r');
    std::string output;
    EXPECT_EQ(commandLineArgument(line, 2, output), Found);
    EXPECT_EQ(output, "/i=" + longPath);
    EXPECT_EQ(commandLineArgument(line, 3, output), Found);
    EXPECT_EQ(output, std::string(200, 'r'));
    EXPECT_EQ(commandLineArgument(line, 4, output), NoSuch);
}

TEST(CommandLineText, AnswersFromItsText) {
    const CommandLineText source(R"(zarn.exe "/o=C:\a b" /q)");
    std::string output;
    EXPECT_EQ(source.argument(1, output), Found);
    EXPECT_EQ(output, R"(/o=C:\a b)");
    EXPECT_EQ(source.argument(3, output), NoSuch);
}

TEST(ArgumentVector, GivesArgumentsAsReceived) {
    const ArgumentVector source({"/usr/bin/zarn", "/i=my \"odd\" file.avi", "", "/q", "a\tb"});
    struct Case {
        std::uint32_t n;
        ArgumentStatus status;
        const char* output;
    };
    const Case cases[] = {
        {0, Found, "/usr/bin/zarn"},
        {1, Found, "/i=my \"odd\" file.avi"},
        {2, Empty, ""},
        {3, Found, "/q"},
        {4, Found, "a\tb"},
        {5, NoSuch, ""},
        {100, NoSuch, ""},
    };
    for (const auto& c : cases) {
        std::string output = "previous";
        EXPECT_EQ(source.argument(c.n, output), c.status) << c.n;
        EXPECT_EQ(output, c.output) << c.n;
    }
}

TEST(ArgumentVector, NoArgumentsAtAll) {
    const ArgumentVector source({});
    std::string output = "previous";
    EXPECT_EQ(source.argument(0, output), NoSuch);
    EXPECT_EQ(output, "");
}

struct DecimalCase {
    const char* text;
    std::uint32_t value;  // as its caller reads it
};

TEST(ParseDecimal, ReadsEveryByteWithWrapping) {
    const DecimalCase cases[] = {
        {"1400", 1400},
        {"200000", 200000},
        {"0", 0},
        {"", 0},
        {"-", 0},
        {"-5", 0xFFFFFFFBu},
        {"12x", 192},  // 'x' counts as 72
        {"007", 7},
        {"4294967295", 4294967295u},
        {"4294967296", 0},  // wraps at 32 bits
        {"4294967306", 10},
        {" 1", 2401},         // a blank counts as (32 - 48) mod 256 = 240
        {"1-", 10 + 253},     // only a leading minus negates
        {"--1", 0u - 2531u},  // the second minus is a digit of 253
        {"\xFE", 206},
        {"-2147483648", 0x80000000u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<std::uint32_t>(parseDecimal(c.text)), c.value) << c.text;
    }
}

}  // namespace
}  // namespace zarn
