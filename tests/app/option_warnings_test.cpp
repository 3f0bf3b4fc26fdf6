/*
 * Checks the texts that warn about command line arguments, by calling the warning functions
 * directly without running the program. One test goes through a table of option values and
 * compares whole messages, the other looks at how an argument's position decides whether it is
 * warned about. The tests share no state.
 */
#include "app/option_warnings.h"

#include <gtest/gtest.h>

namespace zarn {
namespace {

TEST(OptionWarnings, OnlyWhatIsNotTakenAsWrittenIsWarnedAbout) {
    // Each row names the function to call, so one loop serves all three. The value after "read as"
    // is part of the check: for 12x, 192 is 12 * 10 + ('x' - '0'), and 4294967297 is 2^32 + 1,
    // which wraps to 1 and is raised to 2.
    struct Case {
        std::optional<std::string> (*warning)(std::string_view);
        const char* argument;
        const char* expected;  // null: no warning
    } const cases[] = {
        {segmentSizeWarning, "/s=2", nullptr},
        {segmentSizeWarning, "/s=100000", nullptr},
        {segmentSizeWarning, "/s=0000512", nullptr},
        {segmentSizeWarning, "/s=1", "/s=1: segments are at least 2 KB; read as 2 KB"},
        {segmentSizeWarning, "/s=100001",
         "/s=100001: sizes are at most 100000 KB; read as 100000 KB"},
        // Past 32 bits the reader's arithmetic wraps: what it makes of it is told.
        {segmentSizeWarning, "/s=4294967297",
         "/s=4294967297: sizes are at most 100000 KB; read as 2 KB"},
        {segmentSizeWarning, "/s=12x",
         "/s=12x: sizes are whole numbers of KB, without units; read as 192 KB"},
        {segmentSizeWarning, "/s=", "/s=: no size given; read as 2 KB"},
        {recoveryVolumesWarning, "/r=0", nullptr},
        {recoveryVolumesWarning, "/r=99", nullptr},
        {recoveryVolumesWarning, "/r=007", nullptr},
        {recoveryVolumesWarning, "/r=100", "/r=100: at most 99 volumes; read as 99 volumes"},
        {recoveryVolumesWarning, "/r=", "/r=: no number given; read as 0 volumes"},
        {quietSpellingWarning, "/q", nullptr},
        {quietSpellingWarning, "/qq", "/qq: read as /q (anything that begins with /q is)"},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> warning = c.warning(c.argument);
        if (c.expected == nullptr) {
            EXPECT_FALSE(warning) << c.argument << ": " << warning.value_or("");
        } else {
            // An absent warning compares as "(none)", so it fails with a readable difference.
            EXPECT_EQ(warning.value_or("(none)"), c.expected);
        }
    }
}

TEST(OptionWarnings, AFirstArgumentThatMayBeAPathIsLeftToTheWindow) {
    EXPECT_FALSE(unknownArgumentWarning(1, "/home/me/film.mkv"));
    EXPECT_FALSE(unknownArgumentWarning(1, "film.mkv"));
    // The same text as above, warned about only because it comes second.
    EXPECT_TRUE(unknownArgumentWarning(2, "film.mkv"));
    EXPECT_TRUE(unknownArgumentWarning(1, "-s"));
    // A leading slash alone does not make a path: /home/me/film.mkv passes at this position, /x=1
    // does not.
    EXPECT_TRUE(unknownArgumentWarning(1, "/x=1"));
    EXPECT_EQ(unknownArgumentWarning(1, "/S=10").value_or(""),
              "/S=: options are written in lower case (only /I= is also taken so); ignored");
}

}  // namespace
}  // namespace zarn
