#include "text/legacy_text.h"

#include <gtest/gtest.h>

namespace zarn {
namespace {

struct Utf8Case {
    const char* bytes;
    bool valid;
};

TEST(LegacyTextTest, TellsWellFormedUtf8FromEverythingElse) {
    const Utf8Case cases[] = {
        {"", true},
        {"report.doc", true},
        {"caf\xC3\xA9", true},               // é
        {"\xCE\xB1\xCE\xB2", true},          // Greek
        {"\xE6\x97\xA5\xE6\x9C\xAC", true},  // Japanese
        {"\xF0\x9F\x98\x80", true},          // outside the basic plane
        {"caf\xE9", false},                  // Windows-1252 é
        {"\xC3", false},                     // cut short
        {"\xC0\xAF", false},                 // overlong slash
        {"\xED\xA0\x80", false},             // surrogate
        {"\xF4\x90\x80\x80", false},         // past U+10FFFF
        {"\x80", false},                     // lone continuation
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes;
    }
}

TEST(LegacyTextTest, ConvertsOnlyTextsThatAreNotUtf8) {
    struct Case {
        const char* stored;
        const char* shown;
    };
    const Case cases[] = {
        {"report.doc", "report.doc"},
        {"caf\xC3\xA9.txt", "caf\xC3\xA9.txt"},                // already UTF-8: unchanged
        {"caf\xE9.txt", "caf\xC3\xA9.txt"},                    // é
        {"\x80 price", "\xE2\x82\xAC price"},                  // euro sign
        {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},  // curly quotes
        {"\x81", "\xC2\x81"},                                  // undefined byte keeps its value
        {"\xFF", "\xC3\xBF"},                                  // ÿ
    };
    for (const auto& c : cases) {
        EXPECT_EQ(headerTextAsUtf8(c.stored), c.shown) << c.stored;
    }
}

}  // namespace
}  // namespace zarn
