/*
 * Pins the text routines with inputs and exact results: number formatting, plain byte handling,
 * and the splitting of names and paths. The tables run in loops that add the input to a failure
 * message. The path table passes through withSeparator, input and expected text alike, so
 * PathRoutines can run the same rows for both separators.
 */
#include "text/text_routines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

namespace zarn {
namespace {

struct GroupedCase {
    std::uint64_t value;
    const char* text;
};

// Groups are counted from the right and parted by a comma and a space, so the leading group may be
// short: 99999 gives "99, 999". The largest value has 20 digits and starts with a group of two.
TEST(groupedNumberText, GroupsDigitsInThrees) {
    const GroupedCase cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1, 000"},
        {99999, "99, 999"},
        {100000, "100, 000"},
        {1000000, "1, 000, 000"},
        {1234567, "1, 234, 567"},
        {4294967295u, "4, 294, 967, 295"},
        {4294967296u, "4, 294, 967, 296"},
        {5368709120u, "5, 368, 709, 120"},
        {1000000000000u, "1, 000, 000, 000, 000"},
        {UINT64_MAX, "18, 446, 744, 073, 709, 551, 615"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(groupedNumberText(c.value), c.text) << c.value;
    }
}

TEST(DecimalTexts, GiveEveryDigitWithoutLeadingZeros) {
    EXPECT_EQ(unsignedDecimalText(0), "0");
    EXPECT_EQ(unsignedDecimalText(1000), "1000");
    EXPECT_EQ(unsignedDecimalText(4294967295u), "4294967295");
    EXPECT_EQ(paddedDecimalText(0, 1), "0");
    EXPECT_EQ(paddedDecimalText(10000, 1), "10000");
    EXPECT_EQ(paddedDecimalText(-12, 1), "-12");
    // The magnitude 2147483648 does not fit in a signed 32-bit integer, so this value catches a
    // routine that merely negates its argument.
    EXPECT_EQ(paddedDecimalText(INT32_MIN, 1), "-2147483648");
    EXPECT_EQ(paddedDecimalText(INT32_MAX, 1), "2147483647");
}

struct PaddedCase {
    std::int32_t value;
    std::size_t width;
    const char* text;
};

// The width is a minimum: 42 at width 4 gains two zeros, while 123 at width 2 stays as it is.
TEST(paddedDecimalText, FillsWithZerosUpToTheWidth) {
    const PaddedCase cases[] = {
        {7, 4, "0007"},    {1, 4, "0001"},      {42, 4, "0042"},
        {9999, 4, "9999"}, {10000, 4, "10000"},  // more digits than the width: all of them stay
        {0, 4, "0000"},    {5, 0, "5"},         {123, 2, "123"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(paddedDecimalText(c.value, c.width), c.text) << c.value << " " << c.width;
    }
}

TEST(PlainTextRoutines, CopyTheBytesTheyAreAskedFor) {
    EXPECT_EQ(rightText("a.avi.ZRN", 4), ".ZRN");
    EXPECT_EQ(rightText("abc", 0), "");
    EXPECT_EQ(rightText("abc", 3), "abc");
    // Asking for more than the text holds gives the whole text.
    EXPECT_EQ(rightText("ab", 4), "ab");
}

TEST(lowerCaseAscii, ChangesOnlyAToZ) {
    EXPECT_EQ(lowerCaseAscii("ABCD0001.ZRN"), "abcd0001.zrn");
    // These characters sit right beside the letter ranges in ASCII, so a bound that is off by one
    // would show.
    EXPECT_EQ(lowerCaseAscii("@[`{az"), "@[`{az");
    // Letters of the code page above 127 (here Latin-1 and UTF-8 bytes) stay.
    EXPECT_EQ(lowerCaseAscii("\xC4\xD6X\xC3\x84"), "\xC4\xD6x\xC3\x84");
}

// An extension is whatever follows the last dot, even nothing: "name." loses its dot, and
// ".profile" becomes empty.
TEST(stripExtension, CutsBeforeTheLastDot) {
    const std::pair<const char*, const char*> cases[] = {
        {"report.final.pdf", "report.final"},
        {"archive.tar.gz", "archive.tar"},
        {"README", "README"},
        {"name.", "name"},
        {".profile", ""},
        {"a.b", "a"},
        {"", ""},
        {".", "."},  // a lone dot is as long as the pattern, so it is never found
        {"x..", "x."},
    };
    for (const auto& [name, stripped] : cases) {
        EXPECT_EQ(stripExtension(name), stripped) << name;
    }
}

// Path cases are written with backslashes and run once as they are and once with every
// backslash turned into a slash: the Linux program has the same rules for '/'.
struct PathCase {
    const char* path;
    const char* fileName;
    // A path without a separator comes back whole here, while the plain folder is "." for it.
    const char* folderWithSeparator;
    const char* folder;
};

// A path ending in a separator is its own file name. After a leading separator, one character is
// not split off but three are: "\a" stays whole, while "\abc" gives "abc".
const PathCase kPathCases[] = {
    {"C:\\data\\report.doc", "report.doc", "C:\\data\\", "C:\\data"},
    {"C:\\data\\x", "x", "C:\\data\\", "C:\\data"},
    {"C:\\report.doc", "report.doc", "C:\\", "C:"},
    {"report.doc", "report.doc", "report.doc", "."},
    {"C:\\data\\", "C:\\data\\", "C:\\data\\", "C:\\data"},
    {"\\\\server\\share\\f.txt", "f.txt", "\\\\server\\share\\", "\\\\server\\share"},
    {"\\a", "\\a", "\\", "\\"},
    {"\\abc", "abc", "\\", "\\"},
    {"\\", "\\", "\\", "\\"},
    {"ab", "ab", "ab", "."},
    {"", "", "", "."},
    {"a\\b\\c", "c", "a\\b\\", "a\\b"},
};

std::string withSeparator(const char* text, char separator) {
    std::string result(text);
    for (char& c : result) {
        if (c == '\\') c = separator;
    }
    return result;
}

class PathRoutines : public ::testing::TestWithParam<char> {};

TEST_P(PathRoutines, SplitAtTheLastSeparator) {
    const char separator = GetParam();
    for (const auto& c : kPathCases) {
        const std::string path = withSeparator(c.path, separator);
        EXPECT_EQ(fileNamePart(path, separator), withSeparator(c.fileName, separator)) << path;
        EXPECT_EQ(folderWithSeparator(path, separator),
                  withSeparator(c.folderWithSeparator, separator))
            << path;
        EXPECT_EQ(folderPart(path, separator), withSeparator(c.folder, separator)) << path;
    }
}

// The foreign separator is an ordinary character, so dir/file.txt split at backslashes has no
// folder.
TEST_P(PathRoutines, IgnoreTheOtherSystemsSeparator) {
    const char separator = GetParam();
    const char other = separator == '\\' ? '/' : '\\';
    const std::string path = std::string("dir") + other + "file.txt";
    EXPECT_EQ(fileNamePart(path, separator), path);
    EXPECT_EQ(folderWithSeparator(path, separator), path);
    EXPECT_EQ(folderPart(path, separator), ".");
}

INSTANTIATE_TEST_SUITE_P(BothSeparators, PathRoutines, ::testing::Values('\\', '/'),
                         [](const auto& info) {
                             // GoogleTest allows letters, digits and underscores in these names,
                             // so the separator itself cannot serve as one.
                             return std::string(info.param == '\\' ? "Backslash" : "Slash");
                         });

}  // namespace
}  // namespace zarn
