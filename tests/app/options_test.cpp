/*
 * Runs readOptions over argument lists and whole command lines and checks what it leaves in the
 * job record, the notices and the list of opened paths. The fixture builds a fresh folder with two
 * input files and a context tied to its own records, so a test sets nothing up itself and reads
 * the results from job afterwards. A table covers single options and how their order matters;
 * separate tests cover quoting, notices and a second read on the same job. The last two tests
 * check the numeric limits directly, without a context.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/failing_platform.h"
#include "support/fake_ports.h"
#include "support/temp_folder.h"

namespace zarn {
namespace {

using testing::FailingPlatform;
using testing::ScriptedNotices;
using testing::TempFolder;

// Replaces "$T" by the test's folder; the rest of that path takes the system's separators.
std::string placed(std::string text, const std::string& folder) {
    // Only the first "$T" is replaced. Text without one comes back unchanged, so "/o=/out" keeps
    // its slashes on every system.
    const auto at = text.find("$T");
    if (at == std::string::npos) return text;
    std::string rest = text.substr(at + 2);
    // In a whole command line the folder is followed by other options. In `$T/a.avi"  /q` the loop
    // ends at the quote; without that stop, the slash of /q would also change where the separator
    // is a backslash.
    for (char& c : rest) {
        if (c == ' ' || c == '"') break;  // the path ends with its argument
        if (c == '/') c = static_cast<char>(std::filesystem::path::preferred_separator);
    }
    return text.substr(0, at) + folder + rest;
}

// Holds the records readOptions works on. GoogleTest builds a new object for each test, so files,
// options and notices of one test never reach another.
class ReadOptionsTest : public ::testing::Test {
protected:
    ReadOptionsTest() : context{platform, notices, notice, job, settings, options} {
        testing::writeBytes(temp.file("a.avi"), testing::patternBytes(3000, 1));
        testing::writeBytes(temp.file("b.avi"), testing::patternBytes(2000, 2));
        // What start-up puts in place before the options.
        job.outputFolder = "/desk";
        // No case in the table passes this size, so a result of 512 means that no size option was
        // applied.
        job.segmentSizeKB = 512;
    }

    void readVector(const std::vector<std::string>& arguments) {
        // Argument 0 is the program name, so the arguments of a case count from 1.
        std::vector<std::string> all = {"zarn"};
        for (const auto& a : arguments)
            all.push_back(placed(a, temp.path().string()));
        readOptions(context, ArgumentVector(all));
    }

    void readLine(const std::string& line) {
        // This way the line goes through splitting and removal of quotes, while readVector hands
        // over its arguments as they are.
        readOptions(context, CommandLineText(placed(line, temp.path().string())));
    }

    std::string t(const std::string& name) const { return temp.file(name); }

    TempFolder temp;
    FailingPlatform platform;
    ScriptedNotices notices;
    NoticeState notice;
    JobRecord job;
    SettingsRecord settings;
    EngineOptions options;
    // Must stay the last member: it is initialised from the ones above, and members are
    // constructed in order of declaration.
    JobContext context;
};

struct OptionCase {
    const char* name;
    std::vector<std::string> arguments;
    bool inputReady;
    const char* inputPath;     // "$T" is the test folder
    const char* outputFolder;  // "%" is the separator the program appends
    std::uint32_t segmentSizeKB;
    bool quiet;
};

class OptionTableTest : public ReadOptionsTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(OptionTableTest, AppliesTheOptionsInOrder) {
    const OptionCase& c = GetParam();
    readVector(c.arguments);
    const std::string folder = temp.path().string();
    EXPECT_EQ(job.inputReady, c.inputReady);
    EXPECT_EQ(job.inputPath, placed(c.inputPath, folder));
    std::string expectedFolder = placed(c.outputFolder, folder);
    // The separator is asked of the same platform object the context uses. If it is '/', "/desk%a"
    // becomes "/desk/a".
    for (char& ch : expectedFolder) {
        if (ch == '%') ch = platform.pathSeparator();
    }
    EXPECT_EQ(job.outputFolder, expectedFolder);
    EXPECT_EQ(job.segmentSizeKB, c.segmentSizeKB);
    EXPECT_EQ(job.quiet, c.quiet);
}

// An input that is taken appends its name without extension to the output folder of that moment.
// So "/o=/out" before the input gives "/out%a", while after it the option replaces the whole
// folder and leaves "/out". Sizes are read with wrapping and then bounded to 1 to 100000: "-5"
// becomes 4294967291 and is cut to 100000, "12x" gives 12 * 10 + 72 = 192, and an empty value
// reads as 0 and is raised to 1. The case names become part of the test names, so they must be
// unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionTableTest,
    ::testing::Values(
        OptionCase{"NoArguments", {}, false, "", "/desk", 512, false},
        OptionCase{"Size1400", {"/s=1400"}, false, "", "/desk", 1400, false},
        OptionCase{"SizeAboveLimit", {"/s=200000"}, false, "", "/desk", 100000, false},
        OptionCase{"SizeZero", {"/s=0"}, false, "", "/desk", 1, false},
        OptionCase{"SizeEmpty", {"/s="}, false, "", "/desk", 1, false},
        OptionCase{"SizeNegative", {"/s=-5"}, false, "", "/desk", 100000, false},
        OptionCase{"SizeWithLetter", {"/s=12x"}, false, "", "/desk", 192, false},
        OptionCase{"LaterSizeWins", {"/s=100", "/s=300"}, false, "", "/desk", 300, false},
        OptionCase{"SizeUpperCaseIgnored", {"/S=100"}, false, "", "/desk", 512, false},
        OptionCase{"Quiet", {"/q"}, false, "", "/desk", 512, true},
        OptionCase{"AnythingStartingWithQ", {"/quiet"}, false, "", "/desk", 512, true},
        OptionCase{"QuietUpperCaseIgnored", {"/Q"}, false, "", "/desk", 512, false},
        OptionCase{"OutputTakenAsItStands", {"/o=/my parts/"}, false, "", "/my parts/", 512, false},
        OptionCase{"LaterOutputWins", {"/o=/x", "/o=/y"}, false, "", "/y", 512, false},
        OptionCase{"OutputUpperCaseIgnored",
                   {"/O=/x", "/i=$T/a.avi"},
                   true,
                   "$T/a.avi",
                   "/desk%a",
                   512,
                   false},
        OptionCase{"InputUpperCaseTaken", {"/I=$T/a.avi"}, true, "$T/a.avi", "/desk%a", 512, false},
        OptionCase{"OutputBeforeInputNamesAFolder",
                   {"/o=/out", "/i=$T/a.avi"},
                   true,
                   "$T/a.avi",
                   "/out%a",
                   512,
                   false},
        OptionCase{"OutputAfterInputIsTheFolder",
                   {"/i=$T/a.avi", "/o=/out"},
                   true,
                   "$T/a.avi",
                   "/out",
                   512,
                   false},
        OptionCase{"FirstReadyInputStays",
                   {"/i=$T/a.avi", "/i=$T/b.avi"},
                   true,
                   "$T/a.avi",
                   "/desk%a",
                   512,
                   false},
        // An input that could not be taken does not block a later one.
        OptionCase{"MissingInputThenAnother",
                   {"/i=$T/none.avi", "/i=$T/b.avi"},
                   true,
                   "$T/b.avi",
                   "/desk%b",
                   512,
                   false},
        OptionCase{
            "MissingInput", {"/i=$T/none.avi", "/q"}, false, "$T/none.avi", "/desk", 512, true},
        OptionCase{"EmptyInput", {"/i="}, false, "", "/desk", 512, false},
        OptionCase{"BarePathIgnored", {"$T/a.avi", "/s=9"}, false, "", "/desk", 9, false},
        // An empty argument ends the options; what follows is not read.
        OptionCase{
            "EmptyArgumentStops", {"/s=9", "", "/q", "/i=$T/a.avi"}, false, "", "/desk", 9, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadOptionsTest, QuotedValuesFromACommandLineText) {
    // The two blanks before /q must count as one separator. An empty argument between them would
    // end the options and leave quiet false.
    readLine(R"(C:\Zarn.exe "/o=/my parts" /i="$T/a.avi"  /q)");
    EXPECT_TRUE(job.inputReady);
    EXPECT_EQ(job.outputFolder, std::string("/my parts") + platform.pathSeparator() + "a");
    EXPECT_TRUE(job.quiet);
}

TEST_F(ReadOptionsTest, UnbalancedQuotesApplyNoOptionAtAll) {
    // The lone quote at the end makes the count odd, and then asking for any argument fails, even
    // for /s=9 far ahead of it. The size therefore stays at 512.
    readLine(R"(C:\Zarn.exe /s=9 /q /i=$T/a.avi ")");
    EXPECT_FALSE(job.inputReady);
    EXPECT_FALSE(job.quiet);
    EXPECT_EQ(job.segmentSizeKB, 512u);
}

TEST_F(ReadOptionsTest, TwoQuotesAloneEndTheOptions) {
    // The pair of quotes is an empty argument, which ends the reading after /s=9 has already been
    // applied.
    readLine(R"(zarn /s=9 "" /q)");
    EXPECT_EQ(job.segmentSizeKB, 9u);
    EXPECT_FALSE(job.quiet);
}

TEST_F(ReadOptionsTest, AnInputsNoticesAppearEvenWhenQuiet) {
    // The order matters: quiet is already set when the input is tried. The folder "sets" is never
    // created, so the input cannot be found.
    readVector({"/q", "/i=$T/sets/none0003.zrn"});
    EXPECT_FALSE(job.inputReady);
    ASSERT_EQ(notices.count(), 1u);
    EXPECT_EQ(notices.last().line2, "Cannot find first file!");
    EXPECT_FALSE(notices.last().hadOwner);
}

TEST_F(ReadOptionsTest, ALaterInputIsNotEvenOpened) {
    readVector({"/i=$T/a.avi"});
    ASSERT_TRUE(job.inputReady);
    // Counted after the first read, as that one opens a.avi. The second read uses the same job,
    // whose inputReady is still true; an equal count shows that b.avi was skipped before any
    // attempt to open it, which the unchanged path alone would not prove.
    const auto opened = platform.openedPaths().size();
    readVector({"/i=$T/b.avi"});
    EXPECT_EQ(platform.openedPaths().size(), opened);
    EXPECT_EQ(job.inputPath, t("a.avi"));
}

// Zero is an allowed count here, so an empty value stays 0, unlike a segment size, which is raised
// to 1.
TEST(RecoveryVolumesFromOption, IsBoundedToTheAllowedRange) {
    struct Case {
        const char* value;
        std::uint32_t volumes;
    } const cases[] = {{"0", 0}, {"1", 1}, {"99", 99}, {"100", 99}, {"", 0}, {"4294967295", 99}};
    for (const auto& c : cases)
        EXPECT_EQ(recoveryVolumesFromOption(c.value), c.volumes) << c.value;
}

// "-1" wraps to 4294967295 and so meets the upper limit, not the lower one. "1x" is 1 * 10 + 72 =
// 82, inside the range and left alone.
TEST(SegmentSizeFromOption, IsBoundedToTheAllowedRange) {
    struct Case {
        const char* value;
        std::uint32_t kb;
    } const cases[] = {{"1", 1},
                       {"100000", 100000},
                       {"100001", 100000},
                       {"4294967295", 100000},
                       {"-1", 100000},
                       {"0", 1},
                       {"", 1},
                       {"1x", 82},
                       {"0004", 4}};
    for (const auto& c : cases)
        EXPECT_EQ(segmentSizeFromOption(c.value), c.kb) << c.value;
}

}  // namespace
}  // namespace zarn
