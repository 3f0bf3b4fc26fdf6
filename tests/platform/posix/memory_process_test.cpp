/*
 * Checks what the platform offers around the process itself: memory, exit codes, threads, sleeping
 * and the single-instance lock. Whatever ends a process runs inside EXPECT_EXIT, in a child whose
 * exit code carries the result back. The lock tests use such children as the rival instance, while
 * the parent holds the lock through its own platform object. Their fixture redirects the home,
 * config and runtime folders, so a copy of the program already running does not disturb them.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/scoped_environment.h"
#include "support/temp_folder.h"

namespace zarn::testing {
namespace {

namespace fs = std::filesystem;

TEST(PosixMemory, TellsThePhysicalMemory) {
    const auto total = makeSystemPlatform()->totalPhysicalMemory();
    ASSERT_TRUE(total.has_value());
    // A floor of 64 MiB, low enough for small machines yet high enough to catch a wrong unit: 8
    // GiB told in KiB would be 8'388'608, below the 67'108'864 asked for.
    EXPECT_GE(*total, std::uint64_t{64} << 20);
}

TEST(PosixMemory, HandsOutZeroedAlignedBlocks) {
    auto platform = makeSystemPlatform();
    for (std::size_t size :
         {std::size_t{1}, std::size_t{4096}, std::size_t{5000}, std::size_t{8} << 20}) {
        SCOPED_TRACE(size);
        ZeroedMemory block = platform->allocateZeroed(size);
        ASSERT_NE(block, nullptr);
        // Blocks start at a fixed offset within a page, which need not be the page's start.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.get()) % 4096, kTransferBufferPageOffset);
        // Sizes round up to whole pages: 1 gives 4096, 4096 stays, 5000 gives 8192. The zeros must
        // reach to the rounded end, not just to the size asked for.
        const std::size_t rounded = (size + 4095) / 4096 * 4096;
        EXPECT_TRUE(std::all_of(block.get(), block.get() + rounded, [](auto b) { return b == 0; }));
        block[rounded - 1] = 0xFF;  // the whole rounded block is ours
    }
}

TEST(PosixMemory, ImpossibleSizesGiveNullInsteadOfThrowing) {
    auto platform = makeSystemPlatform();
    // Rounding the largest size up would wrap: adding 4095 gives 4094, which rounds to 0 pages.
    // The next size, 4096 lower, rounds without wrapping but leaves less than a page of room for
    // anything added afterwards.
    EXPECT_EQ(platform->allocateZeroed(std::numeric_limits<std::size_t>::max()), nullptr);
    EXPECT_EQ(platform->allocateZeroed(std::numeric_limits<std::size_t>::max() - 4096), nullptr);
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's allocator ends the process on such a request instead.
    EXPECT_EQ(platform->allocateZeroed(std::size_t{1} << 62), nullptr);
#endif
}

TEST(PosixProcess, ExitCodesFitTheShell) {
    auto platform = makeSystemPlatform();
    // A parent process sees only the low eight bits of an exit code, so each value has to stay
    // within 0 to 255, and only Finished may be 0.
    const std::pair<ExitReason, int> cases[] = {
        {ExitReason::Finished, 0},       {ExitReason::ChecksumFailed, 1},
        {ExitReason::RepairFailed, 6},   {ExitReason::DirectoryError, 3},
        {ExitReason::MemoryError, 5},    {ExitReason::Abandoned, 99},
        {ExitReason::TransferError, 74}, {ExitReason::AlreadyRunning, 75},
    };
    for (const auto& [reason, code] : cases)
        EXPECT_EQ(platform->exitCode(reason), code);
}

// GoogleTest runs suites whose names end in DeathTest before the others, so these children are
// started before the thread test below adds a thread to the process.
TEST(PosixProcessDeathTest, EndProcessExitsWithTheCodeAfterFlushingOutput) {
    EXPECT_EXIT(
        {
            auto platform = makeSystemPlatform();
            std::fputs("last words", stderr);
            platform->endProcess(ExitReason::TransferError);
        },
        ::testing::ExitedWithCode(74), "last words");
    EXPECT_EXIT(makeSystemPlatform()->endProcess(ExitReason::Finished),
                ::testing::ExitedWithCode(0), "");
}

TEST(PosixProcess, StartedThreadRunsTheRoutineElsewhere) {
    auto platform = makeSystemPlatform();
    std::promise<std::thread::id> ran;
    auto result = ran.get_future();
    platform->startThread([&ran] { ran.set_value(std::this_thread::get_id()); });
    // The wait is bounded and fatal: if the routine never ran, get() would block forever.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_NE(result.get(), std::this_thread::get_id());
}

TEST(PosixProcess, SleepsAtLeastAsLongAsAsked) {
    auto platform = makeSystemPlatform();
    // The steady clock ignores changes to the system time. Only the lower bound is checked, as a
    // busy machine may wake the thread much later.
    const auto start = std::chrono::steady_clock::now();
    platform->sleepMilliseconds(30);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

class SingleInstance : public ::testing::Test {
protected:
    // The config folder is left unmade on purpose: one test needs the platform to create it,
    // another puts a file in its place.
    void SetUp() override {
        environment.set("HOME", temp.file("home"));
        environment.set("XDG_CONFIG_HOME", temp.file("config"));
        environment.set("XDG_RUNTIME_DIR", temp.file("runtime"));
        fs::create_directories(temp.path() / "home");
        fs::create_directories(temp.path() / "runtime");
    }
    // Another process trying for the lock: exits 0 when it got it, 1 when refused.
    static void claimInAnotherProcess() {
        std::exit(makeSystemPlatform()->claimSingleInstance() ? 0 : 1);
    }

    TempFolder temp;
    ScopedEnvironment environment;
};

TEST_F(SingleInstance, SecondProcessIsRefusedWhileTheFirstHoldsTheLock) {
    auto first = makeSystemPlatform();
    ASSERT_TRUE(first->claimSingleInstance());
    EXPECT_TRUE(fs::exists(temp.path() / "runtime" / "zarn.lock"));
    EXPECT_EXIT(claimInAnotherProcess(), ::testing::ExitedWithCode(1), "");
    EXPECT_TRUE(first->claimSingleInstance()) << "the holder may ask again";
    // Destroying the platform object gives up the lock, so the next claim from outside succeeds.
    first.reset();
    EXPECT_EXIT(claimInAnotherProcess(), ::testing::ExitedWithCode(0), "");
}

// The lock file names its holder, in place of what a longer-lived earlier holder left.
TEST_F(SingleInstance, TheLockFileHoldsTheHoldersProcessId) {
    // Forty digits are longer than any process ID, so a holder that overwrote the file without
    // shortening it would leave nines behind its own line.
    writeBytes(temp.file("runtime/zarn.lock"), std::vector<std::uint8_t>(40, '9'));
    auto first = makeSystemPlatform();
    ASSERT_TRUE(first->claimSingleInstance());
    const std::string expected = std::to_string(::getpid()) + "\n";
    EXPECT_EQ(readBytes(temp.file("runtime/zarn.lock")),
              std::vector<std::uint8_t>(expected.begin(), expected.end()));
}

TEST_F(SingleInstance, WithoutARuntimeFolderTheLockLivesUnderTheConfigHome) {
    environment.clear("XDG_RUNTIME_DIR");
    auto first = makeSystemPlatform();
    ASSERT_TRUE(first->claimSingleInstance());
    EXPECT_TRUE(fs::exists(temp.path() / "config" / "Orvane" / "Zarn" / "zarn.lock"));
    EXPECT_EXIT(claimInAnotherProcess(), ::testing::ExitedWithCode(1), "");
    // The empty home folder shows that the fallback went by XDG_CONFIG_HOME and made nothing under
    // HOME.
    EXPECT_TRUE(fs::is_empty(temp.path() / "home"));
}

TEST_F(SingleInstance, ALockThatCannotBeMadeDoesNotKeepTheProgramFromRunning) {
    environment.clear("XDG_RUNTIME_DIR");
    writeBytes(temp.file("config"), {1});  // a file where the config folder should be
    // True here means that no other instance was found, not that a lock is held.
    EXPECT_TRUE(makeSystemPlatform()->claimSingleInstance());
}

}  // namespace
}  // namespace zarn::testing
