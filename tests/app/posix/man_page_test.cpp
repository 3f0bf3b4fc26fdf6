#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "app/usage_text.h"

namespace zarn {
namespace {

std::string manPage() {
    std::ifstream in(std::string(ZARN_SOURCE_DIR) + "/docs/zarn.1.in");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines between a section's heading and the next heading.
std::string section(const std::string& text, const std::string& heading,
                    const std::string& nextHeadingStart) {
    const std::size_t start = text.find(heading);
    if (start == std::string::npos) return {};
    const std::size_t end = text.find(nextHeadingStart, start + heading.size());
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::set<std::string> matches(const std::string& text, const std::regex& pattern) {
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
         it != std::sregex_iterator(); ++it) {
        found.insert((*it)[1].str());
    }
    return found;
}

// In the page each option and each status is a tagged paragraph: ".TP", then the tag in
// bold; the page writes a hyphen of an option as "\-".
std::set<std::string> manTags(const std::string& text) {
    std::set<std::string> tags;
    for (std::string tag : matches(text, std::regex(R"(\.TP\n\.BI? (\S+))"))) {
        for (std::size_t at; (at = tag.find("\\-")) != std::string::npos;)
            tag.erase(at, 1);
        tags.insert(tag);
    }
    return tags;
}

TEST(ManPage, HasTheOptionsOfTheHelpText) {
    const std::string help = helpText();
    // Options in the help text start a line after two blanks.
    const std::set<std::string> options = matches(help, std::regex(R"(\n  (/[a-z]=?|--[a-z]+))"));
    ASSERT_FALSE(options.empty());
    EXPECT_EQ(manTags(section(manPage(), ".SH OPTIONS", ".SH ")), options);
}

TEST(ManPage, HasTheExitStatusesOfTheHelpText) {
    const std::string help = helpText();
    const std::set<std::string> statuses =
        matches(section(help, "Exit status:", "\n\n"), std::regex(R"(\n +([0-9]+)  )"));
    ASSERT_GE(statuses.size(), 5u);
    EXPECT_EQ(manTags(section(manPage(), ".SH \"EXIT STATUS\"", ".SH ")), statuses);
}

TEST(ManPage, HasEverySectionAUserLooksFor) {
    const std::string page = manPage();
    for (const char* heading : {".SH NAME\n", ".SH SYNOPSIS\n", ".SH DESCRIPTION\n",
                                ".SH OPTIONS\n", ".SH \"EXIT STATUS\"\n", ".SH FILES\n",
                                ".SH ENVIRONMENT\n", ".SH EXAMPLES\n", ".SH \"SEE ALSO\"\n"}) {
        EXPECT_NE(page.find(heading), std::string::npos) << heading;
    }
    // The version comes from the build, as that of --version does.
    EXPECT_NE(page.find("\"Zarn @PROJECT_VERSION@\""), std::string::npos);
}

}  // namespace
}  // namespace zarn
