#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/start_up.h"
#include "app/terminal_notices.h"
#include "platform/terminal.h"
#include "program_fixture.h"
#include "recovery/packet_scanner.h"

namespace zarn {
namespace {

using testing::Operation;
using testing::ProgramFixture;

// The buffer the recovery reader holds a packet's body in: no other buffer of the program
// has its size, so failing it fails the reader alone.
constexpr std::size_t kHeldBodyBytes =
    recovery::kLongestSliceChecksumPacket - recovery::kPacketHeaderSize;

struct Case {
    const char* name;
    // The segments lost before the run, and the arguments of the run ($T/out/data/...).
    std::vector<std::string> lost;
    std::vector<std::string> arguments;
};

// When the recovery reader cannot have its memory, a check (/v=) and a join that reads the
// recovery files end with the memory status and say so on standard error, quiet or not;
// they do not abort, and they do not take the set for one without recovery files.
TEST(RecoveryMemoryDeathTest, RunningOutWhileReadingTheRecoveryFilesEndsWithTheMemoryStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<Case> cases = {
        {"verify", {}, {"/v=$T/out/data/data0002.zrn"}},
        {"join with segment 2 lost",
         {"data0002.zrn"},
         {"/i=$T/out/data/data0003.zrn", "/o=$T/back"}},
        {"join with segment 1 lost", {"data0001.zrn"}, {"/i=$T/out/data/data0001.zrn"}},
    };
    for (const Case& c : cases) {
        for (const bool quiet : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (quiet ? ", quiet" : ""));
            std::vector<std::string> arguments = c.arguments;
            if (quiet) arguments.push_back("/q");
            ProgramFixture f(arguments);
            {
                ProgramFixture split({"/o=$T/out", "/i=$T/data.bin", "/s=2", "/r=1", "/q"});
                testing::writeBytes(split.file("data.bin"), testing::patternBytes(5000, 6));
                std::filesystem::create_directories(split.temp.path() / "out");
                ASSERT_EQ(startUp(split.program).reason, ExitReason::Finished);
                std::filesystem::rename(split.temp.path() / "out", f.temp.path() / "out");
            }
            for (const std::string& name : c.lost)
                std::filesystem::remove(f.temp.path() / "out" / "data" / name);
            std::filesystem::create_directories(f.temp.path() / "back");

            // The program's own notices on the real standard error, as the process shows
            // them, over the test's failing platform.
            const std::unique_ptr<Terminal> terminal = makeSystemTerminal();
            TerminalScreen screen(*terminal);
            TerminalNotices notices(screen);
            Program program(f.platform, notices, screen, f.argumentVector);
            f.platform.fail(Operation::Allocate,
                            {.times = testing::kEveryTime, .bytes = kHeldBodyBytes});
            const int code = f.platform.exitCode(ExitReason::MemoryError);
            EXPECT_EQ(code, 5);
            EXPECT_EXIT((void)startUp(program), ::testing::ExitedWithCode(code),
                        "Memory Allocation Error");
        }
    }
}

}  // namespace
}  // namespace zarn
