/*
 * Holds README.md to the program's own help: the text of helpText() must stand there unchanged, as
 * the whole of one fenced block.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/usage_text.h"

namespace zarn {
namespace {

TEST(UsageText, TheReadmeShowsTheHelpTextAsItIs) {
    std::ifstream in(std::string(ZARN_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(in.good());
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("```text\n" + helpText() + "```\n"), std::string::npos)
        << "README.md and zarn --help differ";
}

}  // namespace
}  // namespace zarn
