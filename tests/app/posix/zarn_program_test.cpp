/*
 * Runs the built program as a separate process and judges it from outside: by its exit code, by
 * the text it prints or shows on a terminal, and by the files it leaves. The fixtures put a
 * clip.mkv of 3,000,000 bytes into the work folder; many tests split it first and then join,
 * damage or overwrite the set. A plain run has nobody to answer a question, so tests that need an
 * answer start the program on a terminal and type it. Option order matters throughout: /o= before
 * /i= puts the output into a subfolder named after the input, /i= before /o= puts it straight into
 * the given folder.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/integrity_record.h"
#include "engine/segment_format.h"
#include "posix/program_runner.h"
#include "support/temp_folder.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using namespace std::chrono_literals;

// Builds a settings file of exactly 58 bytes: eight leading characters, the words, then zeros.
// Seven words end at 8 + 7 * 4 = 36, which leaves 22 bytes of padding. Twelve words still fit (56
// bytes); a thirteenth would be cut by the resize.
std::vector<std::uint8_t> settingsFileWith(std::initializer_list<std::uint32_t> words) {
    std::vector<std::uint8_t> bytes = {'Z', 'A', 'R', 'N', '1', '5', '0', '0'};
    for (std::uint32_t w : words) {
        // Lowest byte first, whatever the byte order of the host: the word 2 becomes 02 00 00 00.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    }
    bytes.resize(58, 0);
    return bytes;
}

// Looks at one folder level only. A folder that does not exist makes directory_iterator throw, so
// a split that wrote nothing fails the test instead of counting as zero segments.
std::vector<std::string> segmentNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The length check comes first because size() - 4 would wrap around for shorter names. It
        // also leaves out a file called just ".zrn".
        if (name.size() > 4 && name.substr(name.size() - 4) == ".zrn") names.push_back(name);
    }
    // Directory order is unspecified. The numbers in the names are padded with zeros, so sorting
    // by text also puts the segments in joining order, which the raw-segment test relies on.
    std::sort(names.begin(), names.end());
    return names;
}

// Every file and folder below root, as paths relative to it.
std::set<std::string> everythingBelow(const fs::path& root) {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        found.insert(fs::relative(entry.path(), root).string());
    }
    return found;
}

// Base of the tests here. googletest builds a new fixture object for each test, so the clip is
// written anew and no test sees what another did to it.
class ZarnProgramTest : public testing::ProgramCopyTest {
protected:
    ZarnProgramTest() {
        source = testing::patternBytes(3'000'000, 11);
        testing::writeBytes(file("clip.mkv"), source);
        // Whole seconds survive the trip through the header's 100 ns times exactly.
        fs::last_write_time(file("clip.mkv"),
                            fs::file_time_type(std::chrono::seconds(1'600'000'000)));
    }

    [[nodiscard]] std::string file(const std::string& name) const {
        return (work() / name).string();
    }

    // Starts the copy under test with the fixture's own environment and the work folder as current
    // folder, waits for it and hands back exit code and captured text. It offers no terminal, so a
    // question ends the job with 99.
    ProgramRun run(const std::vector<std::string>& arguments) {
        return testing::runProgram(program(), arguments, home.environment(), work());
    }

    // What clip.mkv holds; joins are compared with it byte for byte.
    std::vector<std::uint8_t> source;
};

TEST_F(ZarnProgramTest, SplitsIntoAFolderNamedAfterTheFileOnTheDesktop) {
    // Without /o= the set goes to the desktop folder of the test's environment.
    const ProgramRun result = run({"/i=" + file("clip.mkv"), "/q"});

    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(result.error, "");
    // 512 KB by default.
    EXPECT_EQ(segmentNames(home.desktop / "clip").size(), 6u);
}

TEST_F(ZarnProgramTest, SplitsIntoTheGivenFolderAndJoinsBackExactly) {
    const fs::path parts = work() / "parts";
    fs::create_directories(parts);
    // A size of 1400 KB is 1,433,600 bytes; two such segments hold 2,867,200, so the remaining
    // 132,800 bytes need a third.
    ProgramRun split = run({"/o=" + parts.string(), "/i=" + file("clip.mkv"), "/s=1400", "/q"});
    ASSERT_EQ(split.exitCode, 0) << split.error;
    const auto names = segmentNames(parts / "clip");
    ASSERT_EQ(names, (std::vector<std::string>{"clip0001.zrn", "clip0002.zrn", "clip0003.zrn"}));

    const fs::path out = work() / "out";
    fs::create_directories(out);
    // The join is started from the middle segment on purpose: the program has to find the first
    // one itself. Here /i= comes before /o=, so the file lands directly in out.
    ProgramRun join =
        run({"/i=" + (parts / "clip" / "clip0002.zrn").string(), "/o=" + out.string(), "/q"});

    EXPECT_EQ(join.exitCode, 0) << join.error;
    EXPECT_EQ(testing::readBytes((out / "clip.mkv").string()), source);
    // The rebuilt file is written now, so equal times mean the join restored the stored time.
    EXPECT_EQ(fs::last_write_time(out / "clip.mkv"), fs::last_write_time(file("clip.mkv")));
}

TEST_F(ZarnProgramTest, SettingsBesideTheProgramChooseRawSegmentsAndAScript) {
    // Must be in place before the program starts. No option on the command line asks for a script
    // or raw segments, so the result can only come from this file.
    testing::writeBytes((temp.path() / "bin" / "dZarn.dat").string(),
                        settingsFileWith({0, 1, 2, 1, 0, 0, 2}));
    const fs::path parts = work() / "parts";
    fs::create_directories(parts);

    ProgramRun split = run({"/o=" + parts.string(), "/i=" + file("clip.mkv"), "/q"});

    ASSERT_EQ(split.exitCode, 0) << split.error;
    const fs::path set = parts / "clip";
    EXPECT_TRUE(fs::exists(set / "UnZarn.bat"));
    // Raw segments carry nothing but data, so gluing them together in name order must give the
    // source. A header in even one of them would show up as extra bytes.
    std::vector<std::uint8_t> joined;
    for (const auto& name : segmentNames(set)) {
        const auto bytes = testing::readBytes((set / name).string());
        joined.insert(joined.end(), bytes.begin(), bytes.end());
    }
    EXPECT_EQ(joined, source);
}

// One row of the exit code table: what to pass and what must come back. The two texts are searched
// for as parts of the output, so a row needs to name only the telling words.
struct ExitCase {
    const char* name;
    std::vector<std::string> arguments;  // "$W" is the work folder
    int exitCode;
    const char* inError;  // a text the standard error holds
    const char* inOutput;
};

// googletest finds this by argument type when it prints a parameter; without it a failure would
// show the struct as raw bytes.
void PrintTo(const ExitCase& c, std::ostream* out) {
    *out << c.name;
}

// Joins the program fixture with googletest's parameter access, so the cases get the same clip and
// run().
class ZarnExitCodeTest : public ZarnProgramTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ZarnExitCodeTest, EndsWithTheDocumentedCode) {
    const ExitCase& c = GetParam();
    // A finished set, for the cases that join or overwrite.
    fs::create_directories(work() / "parts");
    // /o= comes first, so the set lies in parts/clip, where the table's paths expect it. At 1024
    // KB a segment the clip makes three: 3,000,000 / 1,048,576 is about 2.9.
    ASSERT_EQ(run({"/o=" + file("parts"), "/i=" + file("clip.mkv"), "/s=1024", "/q"}).exitCode, 0);
    std::vector<std::string> arguments;
    // Taken by value, because the replacement must not alter the shared table row. Only the first
    // $W of an argument is replaced; "/i=$W/clip.mkv" becomes /i= with the full path of the clip.
    for (std::string a : c.arguments) {
        if (const auto at = a.find("$W"); at != std::string::npos)
            a.replace(at, 2, work().string());
        arguments.push_back(a);
    }

    const ProgramRun result = run(arguments);

    EXPECT_EQ(result.exitCode, c.exitCode) << result.error;
    EXPECT_NE(result.error.find(c.inError), std::string::npos) << result.error;
    EXPECT_NE(result.output.find(c.inOutput), std::string::npos) << result.output;
}

// The write failures use /proc because it is an existing folder in which no file can be created,
// so they do not depend on a full disk or on the user's rights. NoArguments and NoDisplay start
// the program the same way and look for two different parts of one message. The case names become
// test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZarnExitCodeTest,
    ::testing::Values(
        ExitCase{"NoArguments", {}, 2, "Usage: zarn", ""},
        // No display in the environment: the window cannot open, and the user is told.
        ExitCase{"NoDisplay", {}, 2, "zarn: no window opened: ", ""},
        ExitCase{"QuietAlone", {"/q"}, 2, "Usage: zarn", ""},
        ExitCase{"BarePath", {"$W/clip.mkv"}, 2, "Usage: zarn", ""},
        ExitCase{"MissingInput", {"/i=$W/none.mkv", "/q"}, 2, "cannot use the input", ""},
        ExitCase{"MissingFirstSegment",
                 {"/i=$W/none0002.zrn", "/q"},
                 2,
                 "zarn: Cannot find first file!",
                 ""},
        ExitCase{"FolderCannotBeMade",
                 {"/o=$W/no/such", "/i=$W/clip.mkv"},
                 3,
                 "Directory creation error",
                 ""},
        // A file is no folder, whichever order the options come in; the line below the
        // notice says what is wrong, with /q too.
        ExitCase{"OutputFolderIsAFileAfterTheInput",
                 {"/i=$W/clip.mkv", "/o=$W/clip.mkv", "/q"},
                 3,
                 "/clip.mkv: a file of that name is in the way",
                 ""},
        ExitCase{"OutputFolderIsAFileBeforeTheInput",
                 {"/o=$W/clip.mkv", "/i=$W/clip.mkv", "/q"},
                 3,
                 "/clip.mkv/clip: Not a directory",
                 ""},
        ExitCase{"FolderErrorSaysWhyWhenQuiet",
                 {"/o=$W/no/such", "/i=$W/clip.mkv", "/q"},
                 3,
                 "/no/such/clip: No such file or directory",
                 ""},
        ExitCase{"SplitWriteFails",
                 {"/i=$W/clip.mkv", "/o=/proc", "/q"},
                 74,
                 "File Write Error. The disk might be full.",
                 ""},
        ExitCase{"JoinWriteFails",
                 {"/i=$W/parts/clip/clip0001.zrn", "/o=/proc", "/q"},
                 74,
                 "File Write Error. The disk might be full.",
                 ""},
        // Nobody to ask: an existing file is never replaced.
        ExitCase{"OverwriteWithoutTerminal",
                 {"/o=$W/parts", "/i=$W/clip.mkv", "/s=1024", "/q"},
                 99,
                 "no terminal to answer on: Cancel",
                 ""},
        ExitCase{"FinishedWithoutQuiet",
                 {"/i=$W/parts/clip/clip0003.zrn", "/o=$W/back"},
                 0,
                 "zarn: Finished",
                 ""},
        ExitCase{"Help", {"--help"}, 0, "", "Usage: zarn /i=FILE"},
        ExitCase{"HelpAmongOptions", {"/i=$W/clip.mkv", "--help"}, 0, "", "Exit status:"},
        ExitCase{"Version", {"--version"}, 0, "", "zarn 1.5\n"},
        ExitCase{"ShortHelp", {"-h"}, 0, "", "Usage: zarn /i=FILE"},
        ExitCase{"ShortVersion", {"/q", "-V"}, 0, "", "zarn 1.5\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Damages only the content: the file keeps its length and its header, so nothing but the checksum
// can notice.
TEST_F(ZarnProgramTest, AJoinWhoseChecksumDiffersEndsWithOne) {
    fs::create_directories(work() / "parts");
    ASSERT_EQ(run({"/o=" + file("parts"), "/i=" + file("clip.mkv"), "/s=1024", "/q"}).exitCode, 0);
    const std::string last = file("parts/clip/clip0003.zrn");
    auto bytes = testing::readBytes(last);
    // XOR with a value other than zero is certain to change the byte, whatever it was.
    bytes[bytes.size() - 1] ^= 0x55;
    testing::writeBytes(last, bytes);

    // Nothing has made the out folder before; the join creates it, otherwise it would end with 3
    // and not with 1.
    const ProgramRun join = run({"/i=" + last, "/o=" + file("out")});

    EXPECT_EQ(join.exitCode, 1) << join.error;
    EXPECT_NE(join.error.find("zarn: CRC Failed"), std::string::npos) << join.error;
}

TEST_F(ZarnProgramTest, AScrambledSetJoinedWithoutItsKeySaysWhy) {
    fs::create_directories(work() / "parts");
    ASSERT_EQ(run({"/o=" + file("parts"), "/i=" + file("clip.mkv"), "/s=1024", "/q"}).exitCode, 0);
    // The command line cannot scramble: the set is made to look as the window leaves one,
    // its record saying so and a segment's first data byte changed.
    const std::string first = file("parts/clip/clip0001.zrn");
    auto bytes = testing::readBytes(first);
    // The record is decoded from and encoded into a header of fixed size, so the first bytes are
    // copied out, changed and copied back. The data behind them stays as it was.
    std::array<std::uint8_t, kSegmentHeaderSize> header{};
    std::copy_n(bytes.begin(), header.size(), header.begin());
    std::optional<IntegrityRecord> record = decodeIntegrityRecord(header);
    // Stops here if the split stored no record, since the lines below dereference it.
    ASSERT_TRUE(record.has_value());
    record->scrambled = true;
    ASSERT_TRUE(encodeIntegrityRecord(*record, header));
    std::copy(header.begin(), header.end(), bytes.begin());
    testing::writeBytes(first, bytes);
    const std::string second = file("parts/clip/clip0002.zrn");
    bytes = testing::readBytes(second);
    // The first byte behind the short header that segments after the first carry. The flag alone
    // leaves the data whole; this change gives the checksum something to fail on.
    bytes[kContinuationHeaderSize] ^= 0x55;
    testing::writeBytes(second, bytes);

    // Started from the second segment, while the flag sits in the first, so the join has to read
    // the first one to give the right advice.
    const ProgramRun join = run({"/i=" + second, "/o=" + file("out")});

    EXPECT_EQ(join.exitCode, 1) << join.error;
    EXPECT_NE(join.error.find("zarn: CRC Failed\n"
                              "      The segments are scrambled: tick Encrypt and give the key.\n"),
              std::string::npos)
        << join.error;
}

// Compares the names of files and folders under the whole temporary folder, which holds the
// program, the home and the work folder. Changed contents would not show.
TEST_F(ZarnProgramTest, HelpChangesNothing) {
    const auto before = everythingBelow(temp.path());
    EXPECT_EQ(run({"--help"}).exitCode, 0);
    EXPECT_EQ(everythingBelow(temp.path()), before);
}

// Covers a split and a join together: the listing is taken once before both, and what is new
// afterwards must lie under an allowed folder.
TEST_F(ZarnProgramTest, WritesOnlyWhereItMay) {
    const fs::path out = work() / "out";
    fs::create_directories(out);
    const auto before = everythingBelow(temp.path());

    ASSERT_EQ(run({"/o=" + out.string(), "/i=" + file("clip.mkv"), "/q"}).exitCode, 0);
    ASSERT_EQ(run({"/i=" + (out / "clip" / "clip0001.zrn").string(),
                   "/o=" + (out / "back").string(), "/q"})
                  .exitCode,
              0);

    // New files lie only in the job's output, the data and runtime folders; nothing
    // beside the program, in the home or the working folder itself.
    const std::vector<std::string> allowed = {"work/out/", "data/", "run/", "tmp/", "config/"};
    for (const auto& path : everythingBelow(temp.path())) {
        if (before.count(path) != 0) continue;
        // The slash added to the path lets a folder match its own entry: "data" becomes "data/".
        // It also keeps neighbours apart, as "work/outside/" does not start with "work/out/".
        const bool inAllowed = std::any_of(allowed.begin(), allowed.end(), [&](const auto& a) {
            return (path + "/").rfind(a, 0) == 0;
        });
        EXPECT_TRUE(inAllowed) << "written outside: " << path;
    }
}

// The program under test lies in its build tree: it must not put that path into the
// user's desktop files, where it would outlive the next clean build.
TEST_F(ZarnProgramTest, ACopyInItsBuildTreeRegistersNothing) {
    (void)run({});

    // How the run ended does not matter here, only that these places stay empty.
    EXPECT_FALSE(fs::exists(home.dataHome / "applications"));
    EXPECT_FALSE(fs::exists(home.dataHome / "mime"));
    EXPECT_FALSE(fs::exists(home.home / ".local"));
}

// Keeps one job alive at a question while a second one runs from start to end. Waiting for the
// question first is what guarantees the overlap.
TEST_F(ZarnProgramTest, BatchJobsRunSideBySide) {
    fs::create_directories(work() / "parts");
    ASSERT_EQ(run({"/o=" + file("parts"), "/i=" + file("clip.mkv"), "/q"}).exitCode, 0);

    // The first copy finds its segment 1 in place and asks on its terminal.
    testing::TerminalRun first(program(), {"/o=" + file("parts"), "/i=" + file("clip.mkv"), "/q"},
                               home.environment(), work());
    ASSERT_TRUE(first.waitFor("Continue or Cancel?", 10s)) << first.shown();

    // A batch job never writes the settings, so a second one runs as any tool would.
    const ProgramRun second = run({"/i=" + file("clip.mkv"), "/q"});
    EXPECT_EQ(second.exitCode, 0) << second.error;
    EXPECT_EQ(segmentNames(home.desktop / "clip").size(), 6u);

    // The first job must still be alive and listening after the second has ended; its 99 shows
    // that the typed answer reached it.
    first.type("cancel");
    EXPECT_EQ(first.finish(10s), 99) << first.shown();
    EXPECT_NE(first.shown().find("File already exists."), std::string::npos);
}

// The window alone takes the lock: a start for the window while another copy holds it
// ends at once and says so, with the lock's path.
TEST_F(ZarnProgramTest, ASecondWindowEndsAndNamesTheLock) {
    const fs::path lock = home.runtimeDir / "zarn.lock";
    // Made in the test process itself. O_CLOEXEC keeps the descriptor out of the started program,
    // since a flock lasts as long as some copy of its descriptor is open.
    const int held = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    // LOCK_NB makes the test fail at once instead of hanging if the lock is already taken.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    // Has to run before the close below, which gives the lock back. With the lock free, the same
    // start ends with 2 for want of a display; 75 therefore also shows that the lock is tried
    // before the window.
    const ProgramRun window = run({});
    ::close(held);
    EXPECT_EQ(window.exitCode, 75);
    EXPECT_NE(
        window.error.find("zarn: another copy of Zarn is running (it holds " + lock.string() + ")"),
        std::string::npos)
        << window.error;
}

TEST_F(ZarnProgramTest, AnAnswerOnTheTerminalLetsTheJobGoOn) {
    fs::create_directories(work() / "parts");
    ASSERT_EQ(run({"/o=" + file("parts"), "/i=" + file("clip.mkv"), "/s=1024", "/q"}).exitCode, 0);
    const fs::path first = work() / "parts" / "clip" / "clip0001.zrn";
    // Three bytes are a marker no real segment could be mistaken for: the size check at the end
    // tells whether the file was replaced.
    testing::writeBytes(first.string(), {1, 2, 3});

    testing::TerminalRun job(program(),
                             {"/o=" + file("parts"), "/i=" + file("clip.mkv"), "/s=1024", "/q"},
                             home.environment(), work());
    // One question for each of the three segments. Waiting for the segment's own name before
    // typing keeps the answers in step with the questions.
    for (int segment = 1; segment <= 3; ++segment) {
        ASSERT_TRUE(job.waitFor(std::string("clip000") + std::to_string(segment) + ".zrn", 10s))
            << job.shown();
        job.type("continue");
    }
    EXPECT_EQ(job.finish(10s), 0) << job.shown();
    EXPECT_GT(fs::file_size(first), 3u);
}

// The counterpart of the test before: one answer has to cover all three files, so all three are
// shortened to the marker first.
TEST_F(ZarnProgramTest, AllAtTheFirstQuestionReplacesTheRestWithoutAsking) {
    fs::create_directories(work() / "parts");
    ASSERT_EQ(run({"/o=" + file("parts"), "/i=" + file("clip.mkv"), "/s=1024", "/q"}).exitCode, 0);
    const std::vector<std::string> arguments = {"/o=" + file("parts"), "/i=" + file("clip.mkv"),
                                                "/s=1024", "/q"};
    for (const auto& segment : segmentNames(work() / "parts" / "clip")) {
        testing::writeBytes((work() / "parts" / "clip" / segment).string(), {1, 2, 3});
    }

    testing::TerminalRun job(program(), arguments, home.environment(), work());
    ASSERT_TRUE(job.waitFor("[continue/cancel/all]", 10s)) << job.shown();
    EXPECT_NE(job.shown().find("all: Continue for all further files of this job"),
              std::string::npos);
    // The first letter is enough as an answer.
    job.type("a");

    EXPECT_EQ(job.finish(10s), 0) << job.shown();
    std::size_t questions = 0;
    // Counts over all that the terminal showed. Moving on by one after a hit keeps find from
    // returning the same place again.
    for (std::size_t at = 0; (at = job.shown().find("Overwrite it?", at)) != std::string::npos;
         ++at) {
        ++questions;
    }
    EXPECT_EQ(questions, 1u) << job.shown();
    for (const auto& segment : segmentNames(work() / "parts" / "clip")) {
        EXPECT_GT(fs::file_size(work() / "parts" / "clip" / segment), 3u) << segment;
    }
}

TEST_F(ZarnProgramTest, ATerminalShowsProgressUnlessQuiet) {
    // 64 MiB at 4096 KB a segment makes 16 segments, enough work for progress to be drawn.
    testing::writeBytes(file("big.bin"), testing::patternBytes(64 * 1024 * 1024, 5));
    // The same job twice, into separate folders so that the second run finds no files to ask
    // about.
    for (const bool quiet : {false, true}) {
        const fs::path out = work() / (quiet ? "quiet" : "loud");
        fs::create_directories(out);
        std::vector<std::string> arguments = {"/o=" + out.string(), "/i=" + file("big.bin"),
                                              "/s=4096"};
        if (quiet) arguments.push_back("/q");
        testing::TerminalRun job(program(), arguments, home.environment(), work());
        EXPECT_EQ(job.finish(60s), 0) << job.shown();
        if (quiet) {
            EXPECT_EQ(job.shown(), "");
        } else {
            EXPECT_NE(job.shown().find("%"), std::string::npos) << job.shown();
            EXPECT_NE(job.shown().find("B/s"), std::string::npos) << job.shown();
            // The line stays as the job left it, ended before the closing message: no
            // carriage return comes between them but that of the line end.
            const std::string& shown = job.shown();
            const std::size_t last = shown.find("\r100%  64.0 of 64.0 MiB  ");
            // The search starts at the last progress line, so an earlier match cannot count. If
            // that line was not found, last is npos and this search fails too; both are asserted
            // before finished - 2 is used, as substr throws for a position beyond the end.
            const std::size_t finished = shown.find("zarn: Finished", last);
            ASSERT_NE(last, std::string::npos) << shown;
            ASSERT_NE(finished, std::string::npos) << shown;
            // The terminal turns the program's line end into two characters, so the one carriage
            // return allowed after the 100% line stands two places before the message.
            EXPECT_EQ(shown.find('\r', last + 1), finished - 2) << shown;
            EXPECT_EQ(shown.substr(finished - 2, 2), "\r\n") << shown;
        }
    }
}

// Installs the build into a private prefix and runs that copy, which must take its settings from
// the user's configuration folder and not from beside the program.
TEST_F(ZarnProgramTest, AnInstalledCopyKeepsItsSettingsPerUserAndFindsItsFiles) {
    const fs::path prefix = temp.path() / "prefix";
    const ProgramRun install = testing::runProgram(
        ZARN_CMAKE_COMMAND, {"--install", ZARN_BUILD_DIR, "--prefix", prefix.string()},
        home.environment(), work());
    ASSERT_EQ(install.exitCode, 0) << install.error << install.output;
    ASSERT_TRUE(fs::exists(prefix / "share" / "zarn" / "DefSet.txt"));
    const fs::path dataFolder = home.configHome / "Orvane" / "Zarn";
    fs::create_directories(dataFolder);
    testing::writeBytes((dataFolder / "dZarn.dat").string(),
                        settingsFileWith({0, 1, 2, 1, 0, 0, 2}));
    fs::create_directories(work() / "parts");

    // Calls runProgram directly because run() would start the copy from the build.
    const ProgramRun split = testing::runProgram(
        (prefix / "bin" / "zarn").string(), {"/o=" + file("parts"), "/i=" + file("clip.mkv"), "/q"},
        home.environment(), work());

    ASSERT_EQ(split.exitCode, 0) << split.error;
    // The script is made only if the per-user settings were read: they hold the same words as in
    // the test with settings beside the program.
    EXPECT_TRUE(fs::exists(work() / "parts" / "clip" / "UnZarn.bat"));
    EXPECT_FALSE(fs::exists(prefix / "bin" / "dZarn.dat"));
}

// ---- sets someone else made

// Rewrites the header of a segment 1 in place.
void rewriteHeader(const fs::path& first, const std::function<void(SegmentHeader&)>& change) {
    auto bytes = testing::readBytes(first.string());
    // Needed before the span is built: one of fixed size over fewer bytes would read past the
    // buffer.
    ASSERT_GE(bytes.size(), kSegmentHeaderSize);
    SegmentHeader header = decodeSegmentHeader(
        std::span<const std::uint8_t, kSegmentHeaderSize>(bytes.data(), kSegmentHeaderSize));
    change(header);
    const auto encoded = encodeSegmentHeader(header);
    std::copy(encoded.begin(), encoded.end(), bytes.begin());
    testing::writeBytes(first.string(), bytes);
}

// Starts each test with a finished set of three segments and an empty out folder, which several
// tests check is still empty after a refusal.
class ZarnHostileSetTest : public ZarnProgramTest {
protected:
    ZarnHostileSetTest() {
        fs::create_directories(work() / "parts");
        fs::create_directories(work() / "out");
        const ProgramRun split =
            run({"/o=" + file("parts"), "/i=" + file("clip.mkv"), "/s=1024", "/q"});
        // EXPECT, because ASSERT returns from the function and cannot be used in a constructor.
        EXPECT_EQ(split.exitCode, 0) << split.error;
    }
    // For numbers of one digit only: 3 gives clip0003.zrn.
    [[nodiscard]] fs::path segment(int number) const {
        return work() / "parts" / "clip" / ("clip000" + std::to_string(number) + ".zrn");
    }
    // /i= comes first, so the rebuilt file lands directly in out. Passing an empty list runs the
    // join without /q.
    ProgramRun join(const std::vector<std::string>& more = {"/q"}) {
        std::vector<std::string> arguments = {"/i=" + segment(1).string(), "/o=" + file("out")};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return run(arguments);
    }
};

TEST_F(ZarnHostileSetTest, ALinkAtTheStoredNameIsAskedAboutAndReplacedNeverFollowed) {
    const fs::path outside = temp.path() / "outside.mkv";
    // The target does not exist, so a check that follows links would call the name free, and a
    // plain open for writing would create the file outside.
    fs::create_symlink(outside, work() / "out" / "clip.mkv");

    // Nobody to ask: nothing is written, through the link or over it.
    const ProgramRun unasked = join();
    EXPECT_EQ(unasked.exitCode, 99) << unasked.error;
    EXPECT_NE(unasked.error.find("File already exists."), std::string::npos);
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_TRUE(fs::is_symlink(work() / "out" / "clip.mkv"));

    testing::TerminalRun asked(program(), {"/i=" + segment(1).string(), "/o=" + file("out"), "/q"},
                               home.environment(), work());
    ASSERT_TRUE(asked.waitFor("Continue or Cancel?", 10s)) << asked.shown();
    EXPECT_NE(asked.shown().find("out/clip.mkv"), std::string::npos);
    asked.type("continue");
    EXPECT_EQ(asked.finish(10s), 0) << asked.shown();
    // Both must hold: the link's target was never made, and a regular file now stands where the
    // link was.
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::is_symlink(work() / "out" / "clip.mkv"));
    EXPECT_EQ(testing::readBytes(file("out/clip.mkv")), source);
}

TEST_F(ZarnHostileSetTest, ASplitWritesNoSegmentThroughALink) {
    const fs::path outside = temp.path() / "outside.zrn";
    fs::create_directories(work() / "again");
    // Sits where the second segment goes, as /i= before /o= writes straight into this folder. No
    // terminal is there to allow replacing it, hence the 99.
    fs::create_symlink(outside, work() / "again" / "clip0002.zrn");
    const ProgramRun split =
        run({"/i=" + file("clip.mkv"), "/o=" + file("again"), "/s=1024", "/q"});
    EXPECT_EQ(split.exitCode, 99) << split.error;
    EXPECT_FALSE(fs::exists(outside));
}

TEST_F(ZarnHostileSetTest, ADamagedCountIsRefusedAtOnceAsNoInput) {
    // Values at the edges: none, the first count with five digits where the names have four, and
    // the two highest, at which 32-bit sums wrap: 0xFFFFFFFF + 1 is 0. Each round overwrites the
    // count of the one before, so nothing needs restoring.
    for (const std::uint32_t count : {0u, 10000u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(count);
        rewriteHeader(segment(1), [count](SegmentHeader& header) { header.segmentCount = count; });
        const ProgramRun result = join();
        EXPECT_EQ(result.exitCode, 2) << result.error;
        EXPECT_NE(result.error.find("The first file's header is damaged."), std::string::npos)
            << result.error;
        EXPECT_TRUE(fs::is_empty(work() / "out"));
    }
}

TEST_F(ZarnHostileSetTest, ANameThatStripsToDotDotStaysInTheOutputFolder) {
    // Without its ".zip" this name is "..", and a folder of that name inside out would be the work
    // folder itself. The program uses "__" for the folder and keeps the file's full name.
    rewriteHeader(segment(1), [](SegmentHeader& header) { header.sourceName = "...zip"; });
    // /o= before /i=: the file goes into a folder named after it, inside /o=.
    const ProgramRun result = run({"/o=" + file("out"), "/i=" + segment(1).string(), "/q"});
    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(testing::readBytes(file("out/__/...zip")), source);
    EXPECT_EQ(everythingBelow(work() / "out"), (std::set<std::string>{"__", "__/...zip"}));
}

TEST_F(ZarnHostileSetTest, RefusalsReachStandardErrorWithQuiet) {
    // The stored name is that of the second segment and the output folder is the set's own, so
    // writing the result would destroy data the join still needs.
    rewriteHeader(segment(1), [](SegmentHeader& header) { header.sourceName = "clip0002.zrn"; });
    const ProgramRun result =
        run({"/i=" + segment(1).string(), "/o=" + (work() / "parts" / "clip").string(), "/q"});
    EXPECT_EQ(result.exitCode, 99);
    EXPECT_NE(result.error.find("The rebuilt file would replace a segment"), std::string::npos)
        << result.error;
}

TEST_F(ZarnHostileSetTest, ANameTooLongForTheFileSystemSaysSoAndLeavesNothing) {
    // 266 + 4 = 270 bytes, above the 255 that common Linux file systems allow for one name.
    const std::string name = std::string(266, 'n') + ".mkv";
    rewriteHeader(segment(1), [&name](SegmentHeader& header) { header.sourceName = name; });
    const ProgramRun result = join();
    EXPECT_EQ(result.exitCode, 74);
    EXPECT_NE(result.error.find(name + ": File name too long"), std::string::npos) << result.error;
    EXPECT_TRUE(fs::is_empty(work() / "out"));
}

TEST_F(ZarnHostileSetTest, ASetShorterThanItSaysIsAFailedCheck) {
    // The checksum option off: only the length can tell.
    testing::writeBytes((temp.path() / "bin" / "dZarn.dat").string(),
                        settingsFileWith({0, 0, 2, 0, 0, 0, 2}));
    auto last = testing::readBytes(segment(3).string());
    // Ten bytes off the last segment give the 2,999,990 that the message must name.
    last.resize(last.size() - 10);
    testing::writeBytes(segment(3).string(), last);
    const ProgramRun result = join({});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.error.find("The segments hold 2999990 bytes; the set says 3000000."),
              std::string::npos)
        << result.error;
}

// Interrupted while it waits for a missing segment, the join takes its partial file with
// it and ends as interrupted programs do.
TEST_F(ZarnHostileSetTest, AnInterruptedJoinLeavesNoPartialFile) {
    fs::rename(segment(2), work() / "away.zrn");
    // The second round starts from what the first left, which works only because the first is
    // checked to leave out empty.
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        testing::TerminalRun asked(program(), {"/i=" + segment(1).string(), "/o=" + file("out")},
                                   home.environment(), work());
        ASSERT_TRUE(asked.waitFor("Continue or Cancel?", 10s)) << asked.shown();
        // Shows that there is a partial file to remove; without this the empty folder at the end
        // would prove little.
        EXPECT_TRUE(fs::exists(work() / "out" / ".clip.mkv.partial"));
        asked.sendSignal(signalNumber);
        // 128 plus the signal number, as shells report it: 130 for SIGINT, 143 for SIGTERM.
        EXPECT_EQ(asked.finish(10s), 128 + signalNumber) << asked.shown();
        EXPECT_TRUE(fs::is_empty(work() / "out"));
    }
}

}  // namespace
}  // namespace zarn
