/*
 * Checks how a command line is searched for a request for help or the version, and the texts that
 * answer it. The search is tried on ready-split arguments and on a raw command line. The texts are
 * checked in part, except the version line, which must match whole.
 */
#include "app/usage_text.h"

#include <gtest/gtest.h>

namespace zarn {
namespace {

// The first match wins, so --version before --help gives Version. An argument must match whole and
// in its exact case: /i=--help is a file name, not a request.
TEST(UsageText, HelpAndVersionAreFoundAmongTheArguments) {
    struct Case {
        std::vector<std::string> arguments;
        InformationRequest request;
    } const cases[] = {
        {{"zarn"}, InformationRequest::None},
        {{"zarn", "--help"}, InformationRequest::Help},
        {{"zarn", "--version"}, InformationRequest::Version},
        {{"zarn", "/i=a.avi", "/q", "--help"}, InformationRequest::Help},
        {{"zarn", "", "--version"}, InformationRequest::Version},
        {{"zarn", "--version", "--help"}, InformationRequest::Version},
        {{"zarn", "/i=--help"}, InformationRequest::None},
        {{"zarn", "--HELP", "-H", "--helpme", "-v"}, InformationRequest::None},
        // The short forms the usual tools take.
        {{"zarn", "/q", "-h"}, InformationRequest::Help},
        {{"zarn", "-V"}, InformationRequest::Version},
        // Only arguments count, not the program's own name.
        {{"--help"}, InformationRequest::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(informationRequest(ArgumentVector(c.arguments)), c.request)
            << ::testing::PrintToString(c.arguments);
    }
}

// The last quote is never closed, so --help does not count although it stands before it.
TEST(UsageText, AnUnreadableCommandLineAsksForNothing) {
    EXPECT_EQ(informationRequest(CommandLineText("zarn.exe --help \"")), InformationRequest::None);
}

TEST(UsageText, TheHelpNamesEveryOptionAndExitStatus) {
    const std::string help = helpText();
    // The blanks around a status keep a digit elsewhere in the help from passing for it.
    for (const char* piece : {"/i=", "/o=", "/s=", "/q", "--help", "-h", "--version", "-V", " 0  ",
                              " 1  ", " 2  ", " 3  ", " 5  ", "74  ", "75  ", "99  "}) {
        EXPECT_NE(help.find(piece), std::string::npos) << piece;
    }
    EXPECT_EQ(versionText(), "zarn 1.5\n");
    EXPECT_EQ(usageText().rfind("Usage: zarn /i=FILE", 0), 0u);
}

}  // namespace
}  // namespace zarn
