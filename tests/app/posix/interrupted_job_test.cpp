#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "posix/program_runner.h"
#include "support/temp_folder.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every file below root with its bytes, and every folder (with no bytes), by relative path.
std::map<std::string, std::vector<std::uint8_t>> contentsBelow(const fs::path& root) {
    std::map<std::string, std::vector<std::uint8_t>> found;
    if (!fs::exists(root)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        found[name] = entry.is_regular_file() ? testing::readBytes(entry.path().string())
                                              : std::vector<std::uint8_t>{};
    }
    return found;
}

enum class Kind {
    // A split into a folder that holds an older segment 3 of the same name.
    Split,
    // A split over a whole older set of the same name: Continue at segment 1.
    SplitOverOlderSet,
    // A join over an older file of the same name (Continue), segment 2 missing.
    Join,
};

struct StopCase {
    const char* name;
    Kind kind;
    // The signal sent while the job waits at its question; 0 types Cancel instead.
    int signalNumber;
    bool quiet;
    int exitCode;
    const char* line;
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.name;
}

// A job of the real program stopped mid-way (the segments before a question written, a
// partial file holding a segment) by each way a terminal user has: Ctrl-C, SIGTERM, a
// hang-up, or Cancel typed at the question. Each takes back what it made, says so in one
// line, and ends with its own status; what was there before is as it was, but for an
// older segment the user let it replace.
class InterruptedJobTest : public testing::ProgramCopyTest,
                           public ::testing::WithParamInterface<StopCase> {
protected:
    InterruptedJobTest() {
        source = testing::patternBytes(3'000'000, 11);
        testing::writeBytes(file("clip.mkv"), source);
        fs::create_directories(work() / "parts");
        fs::create_directories(work() / "out");
    }

    [[nodiscard]] std::string file(const std::string& name) const {
        return (work() / name).string();
    }
    [[nodiscard]] fs::path segment(int number) const {
        return work() / "parts" / "clip" / ("clip000" + std::to_string(number) + ".zrn");
    }
    std::vector<std::string> splitArguments() const {
        return {"/o=" + file("parts"), "/i=" + file("clip.mkv"), "/s=1024"};
    }
    void splitQuietly() {
        std::vector<std::string> arguments = splitArguments();
        arguments.push_back("/q");
        ASSERT_EQ(testing::runProgram(program(), arguments, home.environment(), work()).exitCode,
                  0);
    }

    std::vector<std::uint8_t> source;
};

TEST_P(InterruptedJobTest, TakesBackWhatItMadeAndSaysSo) {
    const StopCase& c = GetParam();
    std::vector<std::string> arguments;
    std::vector<std::string> continueAt;
    std::string stopAt;
    std::set<std::string> consented;
    switch (c.kind) {
        case Kind::Split:
            fs::create_directories(segment(1).parent_path());
            testing::writeBytes(segment(3).string(), {3, 3, 3});
            arguments = splitArguments();
            stopAt = "clip0003.zrn";
            break;
        case Kind::SplitOverOlderSet:
            // The older set holds other bytes, so that a mix of old and new would show.
            testing::writeBytes(file("clip.mkv"), testing::patternBytes(3'000'000, 12));
            splitQuietly();
            testing::writeBytes(file("clip.mkv"), source);
            arguments = splitArguments();
            continueAt = {"clip0001.zrn"};
            stopAt = "clip0002.zrn";
            consented = {"clip/clip0001.zrn"};
            break;
        case Kind::Join:
            splitQuietly();
            fs::rename(segment(2), work() / "away.zrn");
            testing::writeBytes(file("out/clip.mkv"), {1, 2, 3});
            arguments = {"/i=" + segment(1).string(), "/o=" + file("out")};
            continueAt = {"File already exists."};
            stopAt = "File Read Error";
            break;
    }
    if (c.quiet) arguments.push_back("/q");
    auto before = contentsBelow(work() / "parts");
    const auto outBefore = contentsBelow(work() / "out");
    for (const std::string& name : consented)
        before.erase(name);

    testing::TerminalRun job(program(), arguments, home.environment(), work());
    for (const std::string& text : continueAt) {
        ASSERT_TRUE(job.waitFor(text, 20s)) << job.shown();
        job.type("continue");
    }
    ASSERT_TRUE(job.waitFor(stopAt, 20s)) << job.shown();
    if (c.signalNumber != 0) {
        job.sendSignal(c.signalNumber);
    } else {
        job.type("cancel");
    }
    EXPECT_EQ(job.finish(20s), c.exitCode) << job.shown();
    EXPECT_NE(job.shown().find(c.line), std::string::npos) << job.shown();
    EXPECT_EQ(contentsBelow(work() / "parts"), before);
    EXPECT_EQ(contentsBelow(work() / "out"), outBefore);
    EXPECT_EQ(testing::readBytes(file("clip.mkv")), source);
}

constexpr const char* kSegmentsRemoved = "the segments written so far were removed";

INSTANTIATE_TEST_SUITE_P(
    Ways, InterruptedJobTest,
    ::testing::Values(
        StopCase{"splitSigint", Kind::Split, SIGINT, false, 130, "zarn: Interrupted: "},
        StopCase{"splitSigterm", Kind::Split, SIGTERM, false, 143, kSegmentsRemoved},
        StopCase{"splitSighupQuiet", Kind::Split, SIGHUP, true, 129, "zarn: Hung up: "},
        StopCase{"splitCancel", Kind::Split, 0, false, 99, "zarn: Cancelled: "},
        StopCase{"overOlderSetCancel", Kind::SplitOverOlderSet, 0, false, 99,
                 "zarn: Cancelled: the segments written so far were removed; 1 older "
                 "segment had been replaced"},
        StopCase{"overOlderSetSigint", Kind::SplitOverOlderSet, SIGINT, true, 130,
                 "1 older segment had been replaced"},
        StopCase{"joinSigint", Kind::Join, SIGINT, false, 130,
                 "zarn: Interrupted: the partial file was removed"},
        StopCase{"joinSigterm", Kind::Join, SIGTERM, false, 143, "zarn: Terminated: "},
        StopCase{"joinSighup", Kind::Join, SIGHUP, false, 129, "the partial file was removed"},
        StopCase{"joinCancel", Kind::Join, 0, false, 99,
                 "zarn: Cancelled: the partial file was removed"}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// Stopped while it moves data, not at a question: a split of thousands of small segments
// and the join of that set, each signalled once it has written part of its output.
TEST_F(InterruptedJobTest, AJobStoppedWhileItWritesLeavesNothing) {
    testing::writeBytes(file("bulk.bin"), testing::patternBytes(48 * 1024 * 1024, 4));
    const fs::path set = work() / "parts" / "bulk";
    const auto countIn = [](const fs::path& folder) {
        std::error_code error;
        std::size_t count = 0;
        for (fs::directory_iterator at(folder, error), end; !error && at != end;
             at.increment(error)) {
            ++count;
        }
        return count;
    };
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        testing::TerminalRun split(program(),
                                   {"/o=" + file("parts"), "/i=" + file("bulk.bin"), "/s=8", "/q"},
                                   home.environment(), work());
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (countIn(set) < 200 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_GE(countIn(set), 200u);
        split.sendSignal(signalNumber);
        EXPECT_EQ(split.finish(20s), 128 + signalNumber) << split.shown();
        EXPECT_FALSE(fs::exists(set)) << countIn(set) << " files left";
    }

    std::vector<std::string> arguments = {"/o=" + file("parts"), "/i=" + file("bulk.bin"), "/s=8",
                                          "/q"};
    ASSERT_EQ(testing::runProgram(program(), arguments, home.environment(), work()).exitCode, 0);
    const fs::path partial = work() / "out" / ".bulk.bin.partial";
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        testing::TerminalRun join(
            program(), {"/i=" + (set / "bulk0001.zrn").string(), "/o=" + file("out"), "/q"},
            home.environment(), work());
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        const auto partialSize = [&] {
            std::error_code error;
            const std::uintmax_t size = fs::file_size(partial, error);
            return error ? 0 : size;
        };
        while (partialSize() < 1024 * 1024 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_GE(partialSize(), 1024u * 1024);
        join.sendSignal(signalNumber);
        EXPECT_EQ(join.finish(20s), 128 + signalNumber) << join.shown();
        EXPECT_TRUE(fs::is_empty(work() / "out"));
    }
}

// A join killed outright cannot take anything back: its partial file stays, and is known
// for a killed job's by nobody holding it. The next join into the same folder under the
// same name removes it and finishes, leaving only the rebuilt file.
TEST_F(InterruptedJobTest, APartialFileOfAKilledJoinGoesWithTheNextJoin) {
    splitQuietly();
    fs::rename(segment(2), work() / "away.zrn");
    const std::vector<std::string> arguments = {"/i=" + segment(1).string(), "/o=" + file("out")};
    {
        testing::TerminalRun job(program(), arguments, home.environment(), work());
        ASSERT_TRUE(job.waitFor("File Read Error", 20s)) << job.shown();
        job.sendSignal(SIGKILL);
        (void)job.finish(20s);
    }
    ASSERT_TRUE(fs::exists(work() / "out" / ".clip.mkv.partial"));
    fs::rename(work() / "away.zrn", segment(2));
    std::vector<std::string> quiet = arguments;
    quiet.push_back("/q");
    EXPECT_EQ(testing::runProgram(program(), quiet, home.environment(), work()).exitCode, 0);
    EXPECT_EQ(contentsBelow(work() / "out"),
              (std::map<std::string, std::vector<std::uint8_t>>{{"clip.mkv", source}}));
}

}  // namespace
}  // namespace zarn
