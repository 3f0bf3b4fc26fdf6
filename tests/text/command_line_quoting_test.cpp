#include "text/command_line_quoting.h"

#include <gtest/gtest.h>

namespace zarn {
namespace {

struct QuotingCase {
    const char* argument;
    const char* quoted;
};

TEST(CommandLineQuotingTest, QuotesByTheWindowsRules) {
    const QuotingCase cases[] = {
        {"", R"("")"},
        {R"(C:\Program Files\Zarn\Zarn.exe)", R"("C:\Program Files\Zarn\Zarn.exe")"},
        // A folder: its last backslash would escape the closing quote.
        {R"(Z:\home\user\app\)", R"("Z:\home\user\app\\")"},
        {R"(C:\)", R"("C:\\")"},
        {R"(\\server\share\\)", R"("\\server\share\\\\")"},
        // Backslashes inside stay single unless a quote follows them.
        {R"(a\b\\c)", R"("a\b\\c")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(a\"b)", R"("a\\\"b")"},
    };
    for (const QuotingCase& c : cases) {
        EXPECT_EQ(quotedCommandLineArgument(c.argument), c.quoted) << c.argument;
    }
}

}  // namespace
}  // namespace zarn
