// What the program says on standard error for each command line, and how it ends: every
// failure names its file and reason, every argument it ignores or reads otherwise than
// written is warned about, and quiet mode hides none of it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "posix/program_runner.h"
#include "support/temp_folder.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;

// The lines of a text, each without its line end.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// How the set of 3 segments in $W/parts/clip is changed before the command runs.
// SegmentTwoHeld: another join of the set is reading segment 2 (it holds the file's lock).
enum class Damage {
    None,
    SegmentTwoGone,
    SegmentTwoHeld,
    SegmentThreeChanged,
    // Segment 2 a link to /dev/zero: a device that has no length and never ends.
    SegmentTwoADevice,
    NotASegment,
    EmptyFile,
    // Segment 3 changed, and a settings file of zeros beside the program.
    ZeroSettingsAndSegmentThreeChanged,
};

struct MessageCase {
    const char* name;
    Damage damage;
    std::vector<std::string> arguments;  // "$W" is the work folder
    int exitCode;
    // Lines standard error must hold, in this order, with other lines allowed between.
    std::vector<std::string> errorLines;
};

void PrintTo(const MessageCase& c, std::ostream* out) {
    *out << c.name;
}

// "$W" is the work folder, "$T" the test's folder (the program lies in its bin/).
std::string withWork(std::string text, const fs::path& work) {
    for (auto at = text.find("$W"); at != std::string::npos; at = text.find("$W"))
        text.replace(at, 2, work.string());
    for (auto at = text.find("$T"); at != std::string::npos; at = text.find("$T"))
        text.replace(at, 2, work.parent_path().string());
    return text;
}

class CommandLineMessagesTest : public testing::ProgramCopyTest,
                                public ::testing::WithParamInterface<MessageCase> {
protected:
    CommandLineMessagesTest() {
        testing::writeBytes((work() / "clip.mkv").string(), testing::patternBytes(3'000'000, 11));
        fs::create_directories(work() / "parts");
    }
    ~CommandLineMessagesTest() override {
        if (held_ >= 0) ::close(held_);
    }
    CommandLineMessagesTest(const CommandLineMessagesTest&) = delete;
    CommandLineMessagesTest& operator=(const CommandLineMessagesTest&) = delete;

    ProgramRun run(const std::vector<std::string>& arguments) {
        return testing::runProgram(program(), arguments, home.environment(), work());
    }

    void damage(Damage how) {
        const fs::path set = work() / "parts" / "clip";
        switch (how) {
            case Damage::None:
                return;
            case Damage::SegmentTwoGone:
                fs::remove(set / "clip0002.zrn");
                return;
            case Damage::SegmentTwoHeld:
                held_ = ::open((set / "clip0002.zrn").c_str(), O_RDONLY | O_CLOEXEC);
                ASSERT_GE(held_, 0);
                ASSERT_EQ(::flock(held_, LOCK_EX), 0);
                return;
            case Damage::ZeroSettingsAndSegmentThreeChanged:
                testing::writeBytes((temp.path() / "bin" / "dZarn.dat").string(),
                                    std::vector<std::uint8_t>(58, 0));
                damage(Damage::SegmentThreeChanged);
                return;
            case Damage::SegmentThreeChanged: {
                auto bytes = testing::readBytes((set / "clip0003.zrn").string());
                bytes[100] ^= 0x55;
                testing::writeBytes((set / "clip0003.zrn").string(), bytes);
                return;
            }
            case Damage::SegmentTwoADevice:
                fs::remove(set / "clip0002.zrn");
                fs::create_symlink("/dev/zero", set / "clip0002.zrn");
                return;
            case Damage::NotASegment:
                testing::writeBytes((work() / "note0001.zrn").string(), {'h', 'i', '\n'});
                return;
            case Damage::EmptyFile:
                testing::writeBytes((work() / "empty.bin").string(), {});
                return;
        }
    }

private:
    int held_ = -1;
};

TEST_P(CommandLineMessagesTest, SaysWhatItDidAndEndsWithItsStatus) {
    const MessageCase& c = GetParam();
    ASSERT_EQ(run({"/o=" + (work() / "parts").string(), "/i=" + (work() / "clip.mkv").string(),
                   "/s=1024", "/q"})
                  .exitCode,
              0);
    damage(c.damage);
    std::vector<std::string> arguments;
    for (const std::string& a : c.arguments)
        arguments.push_back(withWork(a, work()));

    const ProgramRun result = run(arguments);

    EXPECT_EQ(result.exitCode, c.exitCode) << result.error;
    const std::vector<std::string> shown = linesOf(result.error);
    auto from = shown.begin();
    for (const std::string& expected : c.errorLines) {
        const std::string line = withWork(expected, work());
        from = std::find(from, shown.end(), line);
        EXPECT_NE(from, shown.end()) << "missing, or out of order: " << line << "\nin:\n"
                                     << result.error;
        if (from == shown.end()) break;
        ++from;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineMessagesTest,
    ::testing::Values(
        // A quiet join that cannot finish says why.
        MessageCase{"QuietJoinMissingSegment",
                    Damage::SegmentTwoGone,
                    {"/i=$W/parts/clip/clip0001.zrn", "/o=$W/out", "/q"},
                    74,
                    {"zarn: File Read Error", "      Segment 2 of 3 cannot be opened.",
                     "zarn: $W/parts/clip/clip0002.zrn: No such file or directory"}},
        // A set named from the current folder: the segment by its full path.
        MessageCase{"QuietJoinMissingSegmentNamedRelatively",
                    Damage::SegmentTwoGone,
                    {"/i=parts/clip/clip0001.zrn", "/o=$W/out", "/q"},
                    74,
                    {"zarn: File Read Error", "      Segment 2 of 3 cannot be opened.",
                     "zarn: $W/parts/clip/clip0002.zrn: No such file or directory"}},
        MessageCase{"FirstSegmentNamedRelatively",
                    Damage::None,
                    {"/i=parts/clip/clop0003.zrn", "/q"},
                    2,
                    {"zarn: Cannot find first file!",
                     "zarn: $W/parts/clip/clop0001.zrn: No such file or directory"}},
        // The second of two joins of one set at once.
        MessageCase{"QuietJoinSegmentHeld",
                    Damage::SegmentTwoHeld,
                    {"/i=$W/parts/clip/clip0001.zrn", "/o=$W/out", "/q"},
                    74,
                    {"zarn: File Read Error", "      Segment 2 of 3 cannot be opened.",
                     "zarn: $W/parts/clip/clip0002.zrn: Device or resource busy"}},
        MessageCase{"JoinMissingSegmentNobodyToAsk",
                    Damage::SegmentTwoGone,
                    {"/i=$W/parts/clip/clip0001.zrn", "/o=$W/out"},
                    99,
                    {"zarn: File Read Error", "      Is Removable Media Ready?",
                     "      Segment 2 of 3 cannot be opened.",
                     "zarn: $W/parts/clip/clip0002.zrn: No such file or directory",
                     "      (no terminal to answer on: Cancel)"}},
        MessageCase{"QuietJoinSegmentIsADevice",
                    Damage::SegmentTwoADevice,
                    {"/i=$W/parts/clip/clip0001.zrn", "/o=$W/out", "/q"},
                    74,
                    {"zarn: File Write Error. The disk might be full.",
                     "zarn: $W/parts/clip/clip0002.zrn: a device or a pipe, not a file"}},
        MessageCase{"QuietJoinChecksumDiffers",
                    Damage::SegmentThreeChanged,
                    {"/i=$W/parts/clip/clip0001.zrn", "/o=$W/out", "/q"},
                    1,
                    {"zarn: CRC Failed"}},
        // A settings file that fails its own checks would have turned the checksum off.
        MessageCase{"DamagedSettingsFile",
                    Damage::ZeroSettingsAndSegmentThreeChanged,
                    {"/i=$W/parts/clip/clip0001.zrn", "/o=$W/out", "/q"},
                    1,
                    {"zarn: warning: $T/bin/dZarn.dat: not a whole settings file (ZARN1500 and "
                     "50 bytes expected); ignored, the defaults hold",
                     "zarn: CRC Failed"}},
        // Inputs that cannot be used say which way.
        MessageCase{"FirstSegmentNamed",
                    Damage::None,
                    {"/i=$W/parts/clip/clop0003.zrn", "/q"},
                    2,
                    {"zarn: Cannot find first file!",
                     "zarn: $W/parts/clip/clop0001.zrn: No such file or directory",
                     "zarn: cannot use the input $W/parts/clip/clop0003.zrn: its first segment "
                     "$W/parts/clip/clop0001.zrn cannot be opened: No such file or directory"}},
        MessageCase{"InputIsAFolder",
                    Damage::None,
                    {"/i=$W/parts", "/q"},
                    2,
                    {"zarn: cannot use the input $W/parts: is a folder"}},
        MessageCase{"InputIsEmpty",
                    Damage::EmptyFile,
                    {"/i=$W/empty.bin", "/q"},
                    2,
                    {"zarn: cannot use the input $W/empty.bin: is empty"}},
        MessageCase{"InputIsMissing",
                    Damage::None,
                    {"/i=$W/none.bin", "/q"},
                    2,
                    {"zarn: cannot use the input $W/none.bin: No such file or directory"}},
        MessageCase{"InputNameTooShort",
                    Damage::None,
                    {"/i=a.b", "/q"},
                    2,
                    {"zarn: cannot use the input a.b: a path of fewer than 4 characters is "
                     "never taken as an input"}},
        MessageCase{"InputIsNoSegment",
                    Damage::NotASegment,
                    {"/i=$W/note0001.zrn", "/q"},
                    2,
                    {"zarn: These files were Zarned by a different version.",
                     "zarn: cannot use the input $W/note0001.zrn: it does not start like a "
                     "segment: ZARN1500 expected at its start"}},
        MessageCase{"FolderTwoLevelsDeep",
                    Damage::None,
                    {"/o=$W/no/such", "/i=$W/clip.mkv", "/q"},
                    3,
                    {"zarn: Directory creation error",
                     "      Only the last folder of the path is made: the folders above it "
                     "must exist.",
                     "zarn: $W/no/such/clip: No such file or directory"}},
        // Arguments ignored or read otherwise than written: a warning each, before the
        // job, with /q too; the job goes on.
        MessageCase{"DashOptionsAreIgnored",
                    Damage::None,
                    {"-s", "10M", "/o=$W", "/i=$W/clip.mkv", "/q"},
                    0,
                    {"zarn: warning: -s: not an option of zarn, ignored (options are /i= /o= "
                     "/s= /r= /v= /q)",
                     "zarn: warning: 10M: not an option of zarn, ignored (options are /i= /o= "
                     "/s= /r= /v= /q)"}},
        MessageCase{"SizeWithAUnit",
                    Damage::None,
                    {"/o=$W", "/i=$W/clip.mkv", "/s=10M", "/q"},
                    0,
                    {"zarn: warning: /s=10M: sizes are whole numbers of KB, without units; "
                     "read as 129 KB"}},
        MessageCase{"SizeNegative",
                    Damage::None,
                    {"/o=$W", "/i=$W/clip.mkv", "/s=-5", "/q"},
                    0,
                    {"zarn: warning: /s=-5: sizes are whole numbers of KB, without units; "
                     "read as 100000 KB"}},
        MessageCase{"SizeZero",
                    Damage::None,
                    {"/o=$W", "/i=$W/clip.mkv", "/s=0", "/q"},
                    0,
                    {"zarn: warning: /s=0: segments are at least 2 KB; read as 2 KB"}},
        MessageCase{"TooManyVolumes",
                    Damage::None,
                    {"/o=$W", "/i=$W/clip.mkv", "/r=200", "/q"},
                    0,
                    {"zarn: warning: /r=200: at most 99 volumes; read as 99 volumes"}},
        MessageCase{"UpperCaseAndLongQuiet",
                    Damage::None,
                    {"/O=$W/elsewhere", "/o=$W", "/i=$W/clip.mkv", "/quiet"},
                    0,
                    {"zarn: warning: /O=: options are written in lower case (only /I= is also "
                     "taken so); ignored",
                     "zarn: warning: /quiet: read as /q (anything that begins with /q is)"}},
        MessageCase{"SecondInputAndBarePath",
                    Damage::None,
                    {"$W/clip.mkv", "/o=$W", "/i=$W/clip.mkv", "/i=$W/other.mkv", "/q"},
                    0,
                    {"zarn: warning: /i=$W/other.mkv: an input is already taken; ignored",
                     "zarn: warning: $W/clip.mkv: ignored: a path without /i= is loaded only "
                     "by the window"}},
        MessageCase{"SplitToStandardOutput",
                    Damage::None,
                    {"/o=-", "/i=$W/clip.mkv", "/q"},
                    99,
                    {"zarn: /o=-: only a join writes its file to standard output; nothing done"}},
        MessageCase{"EmptyArgumentHidesTheRest",
                    Damage::None,
                    {"/x=1", "", "/i=$W/clip.mkv", "/q"},
                    2,
                    {"zarn: warning: /x=1: not an option of zarn, ignored (options are /i= /o= "
                     "/s= /r= /v= /q)",
                     "zarn: warning: argument 2 is empty, which ends the options; the 2 after "
                     "it are ignored",
                     "Usage: zarn /i=FILE [/o=FOLDER] [/s=KB] [/q]"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A join with /o=- writes the file's bytes, and nothing else, to standard output; its
// messages go to standard error, and it leaves nothing in the temporary folder.
TEST_F(CommandLineMessagesTest, AJoinToStandardOutputGivesTheFileAndNothingElse) {
    const std::vector<std::uint8_t> source = testing::readBytes((work() / "clip.mkv").string());
    ASSERT_EQ(run({"/o=" + (work() / "parts").string(), "/i=" + (work() / "clip.mkv").string(),
                   "/s=1024", "/q"})
                  .exitCode,
              0);
    const std::string first = (work() / "parts" / "clip" / "clip0002.zrn").string();
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "a segment changed" : "intact");
        if (changed) damage(Damage::SegmentThreeChanged);
        const ProgramRun result = run({"/i=" + first, "/o=-"});

        EXPECT_EQ(result.exitCode, changed ? 1 : 0) << result.error;
        // Checked all the same: a changed file goes out, and the status says so.
        ASSERT_EQ(result.output.size(), source.size());
        EXPECT_EQ(
            std::equal(source.begin(), source.end(), result.output.begin(),
                       [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }),
            !changed);
        EXPECT_EQ(result.error, changed ? "zarn: CRC Failed\n" : "zarn: Finished\n");
        EXPECT_TRUE(fs::is_empty(home.tempDir));
        EXPECT_FALSE(fs::exists(home.desktop / "clip"));
    }
}

// A failure that ends a join to standard output ends the process from inside the job
// (here a segment that is a device, which no length bounds): the job takes back its file
// and the holding folder goes with it, on the job's own thread (quiet) and on a worker
// thread alike. Before, the empty folder stayed in the temporary folder.
TEST_F(CommandLineMessagesTest, AJoinToStandardOutputThatFailsLeavesNoFolderBehind) {
    ASSERT_EQ(run({"/o=" + (work() / "parts").string(), "/i=" + (work() / "clip.mkv").string(),
                   "/s=1024", "/q"})
                  .exitCode,
              0);
    damage(Damage::SegmentTwoADevice);
    const std::string first = (work() / "parts" / "clip" / "clip0001.zrn").string();
    for (const bool quiet : {true, false}) {
        SCOPED_TRACE(quiet ? "quiet" : "not quiet");
        std::vector<std::string> arguments{"/i=" + first, "/o=-"};
        if (quiet) arguments.emplace_back("/q");
        const ProgramRun result = run(arguments);
        EXPECT_EQ(result.exitCode, 74) << result.error;
        EXPECT_NE(result.error.find("a device or a pipe, not a file"), std::string::npos)
            << result.error;
        EXPECT_TRUE(fs::is_empty(home.tempDir));
        EXPECT_FALSE(fs::exists(home.desktop / "clip"));
    }
}

// A run that was killed leaves its holding folder, and a file may stand at such a name:
// the next join to standard output takes the first free name after them, and leaves
// what it found as it was. Before, a folder at the first name ended every later join
// with "no folder to rebuild the file in".
TEST_F(CommandLineMessagesTest, AJoinToStandardOutputPassesFoldersAKilledRunLeft) {
    const std::vector<std::uint8_t> source = testing::readBytes((work() / "clip.mkv").string());
    ASSERT_EQ(run({"/o=" + (work() / "parts").string(), "/i=" + (work() / "clip.mkv").string(),
                   "/s=1024", "/q"})
                  .exitCode,
              0);
    fs::create_directory(home.tempDir / ".zarn-output-1");
    testing::writeBytes((home.tempDir / ".zarn-output-1" / "clip.mkv").string(), {1, 2, 3});
    testing::writeBytes((home.tempDir / ".zarn-output-2").string(), {4});
    const ProgramRun result =
        run({"/i=" + (work() / "parts" / "clip" / "clip0002.zrn").string(), "/o=-", "/q"});
    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(result.output.size(), source.size());
    EXPECT_EQ(testing::readBytes((home.tempDir / ".zarn-output-1" / "clip.mkv").string()),
              (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(testing::readBytes((home.tempDir / ".zarn-output-2").string()),
              std::vector<std::uint8_t>{4});
    EXPECT_FALSE(fs::exists(home.tempDir / ".zarn-output-3"));
}

}  // namespace
}  // namespace zarn
