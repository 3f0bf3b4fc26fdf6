/*
 * Exercises SystemPlatform against the running Windows system, comparing its answers with fixed
 * values or with direct Win32 calls. Much of what it touches belongs to the whole process or the
 * machine: the console's Ctrl-C, the named mutex, the exit code. So the order inside a test
 * matters: a stop is routed before it is raised, and a lock's holder is destroyed before the lock
 * is claimed anew. Where another thread has to act first, the test polls in steps of 10 ms and
 * gives up after about five seconds, so a failure shows as a failed check and not as a hang.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "platform/system_platform.h"
#include "platform/windows_entry.h"
#include "win32_test_support.h"

namespace zarn::testing {
namespace {

// One row of the table below; name becomes the suffix of the generated test, so it must be unique
// and made of letters, digits or underscores.
struct ExitCase {
    const char* name;
    ExitReason reason;
    int code;
};

class Win32ExitCodes : public ::testing::TestWithParam<ExitCase> {};

TEST_P(Win32ExitCodes, EachReasonHasTheWindowsValue) {
    SystemPlatform platform;
    EXPECT_EQ(platform.exitCode(GetParam().reason), GetParam().code);
}

// Two reasons share 4194304, so the exit code alone does not tell TransferError from
// AlreadyRunning.
INSTANTIATE_TEST_SUITE_P(
    Reasons, Win32ExitCodes,
    ::testing::Values(ExitCase{"Finished", ExitReason::Finished, 0},
                      ExitCase{"ChecksumFailed", ExitReason::ChecksumFailed, 1},
                      ExitCase{"RepairFailed", ExitReason::RepairFailed, 6},
                      ExitCase{"DirectoryError", ExitReason::DirectoryError, 3},
                      ExitCase{"MemoryError", ExitReason::MemoryError, 5},
                      ExitCase{"Abandoned", ExitReason::Abandoned, 99},
                      ExitCase{"TransferError", ExitReason::TransferError, 4194304},
                      ExitCase{"AlreadyRunning", ExitReason::AlreadyRunning, 4194304}),
    [](const auto& info) { return std::string(info.param.name); });

// The console's Ctrl-C, while a job runs, only asks the job to stop: the process goes on
// so that the job can take back what it made, and then ends with 130.
TEST(Win32Process, ConsoleCtrlCAsksARunningJobToStop) {
    // Routed for the rest of the process, so they live as long as it does.
    static std::atomic<bool> stop{false};
    static std::atomic<std::uint32_t> phase{11};
    SystemPlatform platform;
    platform.routeStopRequests(stop, phase);
    // Group 0 sends the event to every process on this console. Routing has to come first, because
    // the default handler would end the test process.
    if (GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) == FALSE) {
        // Wine gives a test process no console of its own to send one to.
        GTEST_SKIP() << "this process has no console to send Ctrl-C to";
    }
    // The system delivers Ctrl-C on a thread of its own, so the flag may turn true some time after
    // the call above has returned.
    for (int waited = 0; !stop.load() && waited < 5000; waited += 10)
        Sleep(10);
    EXPECT_TRUE(stop.load());
    EXPECT_EQ(platform.stopRequestSignal(), kStopByInterrupt);
    EXPECT_EQ(platform.exitCode(ExitReason::Interrupted), 130);
}

// A file the program has open is nobody else's to remove; once closed, it is taken as
// a killed job's leftover and goes.
TEST(Win32Leftovers, AnAbandonedFileGoesOnlyOnceNobodyHoldsIt) {
    TempFolder folder;
    SystemPlatform platform;
    const std::string path = pathIn(folder, ".film.mkv.partial");
    std::unique_ptr<File> held =
        platform.createNewFile(path, CreateAccess::Write, kAttributeNormal);
    // Without an open file the refusal below would prove nothing.
    ASSERT_TRUE(held);
    EXPECT_FALSE(platform.removeAbandonedFile(path));
    EXPECT_TRUE(platform.fileExists(path));
    held.reset();
    EXPECT_TRUE(platform.removeAbandonedFile(path));
    EXPECT_FALSE(platform.fileExists(path));
}

// The threadsafe style starts the test program afresh for each EXPECT_EXIT, so endProcess ends
// that child and not the test run.
TEST(Win32Process, EndProcessEndsWithTheCodeOfTheReason) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SystemPlatform().endProcess(ExitReason::DirectoryError),
                ::testing::ExitedWithCode(3), "");
    // 4194304 is 2^22 and its low byte is 0, so this also shows that the code is not cut to eight
    // bits, which would turn it into success.
    EXPECT_EXIT(SystemPlatform().endProcess(ExitReason::TransferError),
                ::testing::ExitedWithCode(4194304), "");
}

TEST(Win32Process, OnlyOneHolderOfTheInstanceLock) {
    // Held by pointer so that it can be destroyed in mid-test, before the third claim.
    auto first = std::make_unique<SystemPlatform>();
    ASSERT_TRUE(first->claimSingleInstance());
    EXPECT_TRUE(first->claimSingleInstance()) << "claiming again keeps what it holds";
    {
        SystemPlatform second;
        EXPECT_FALSE(second.claimSingleInstance());
    }
    HANDLE byName = OpenMutexA(SYNCHRONIZE, FALSE, "Zarn.exe");
    EXPECT_NE(byName, nullptr) << "the lock is the mutex named after the program";
    // A named mutex exists as long as any handle to it is open, so this one must be closed before
    // the last claim.
    if (byName != nullptr) CloseHandle(byName);
    first.reset();
    SystemPlatform third;
    EXPECT_TRUE(third.claimSingleInstance()) << "free once its holder is gone";
}

TEST(Win32Process, StartedRoutineRunsOnAnotherThread) {
    SystemPlatform platform;
    // No Windows thread has the id 0, so 0 can mean that the routine has not run yet.
    std::atomic<DWORD> ranOn{0};
    platform.startThread([&ranOn] { ranOn = GetCurrentThreadId(); });
    for (int waited = 0; ranOn == 0 && waited < 5000; waited += 10)
        platform.sleepMilliseconds(10);
    EXPECT_NE(ranOn.load(), 0u);
    EXPECT_NE(ranOn.load(), GetCurrentThreadId());
}

TEST(Win32Memory, ZeroedBlocksAreZeroAlignedAndWritable) {
    SystemPlatform platform;
    // 524,864 bytes are 128 pages of 4096 and 576 bytes more, so the block does not end on a page
    // boundary.
    constexpr std::size_t kSize = 524'800 + 64;
    auto block = platform.allocateZeroed(kSize);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.get()) % 4096, kTransferBufferPageOffset);
    // Counting first gives one failure with the number of bad bytes instead of one for each byte.
    std::size_t nonZero = 0;
    for (std::size_t i = 0; i < kSize; ++i)
        nonZero += block[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    std::memset(block.get(), 0x5A, kSize);
}

TEST(Win32Memory, ImpossibleBlockIsRefusedNotThrown) {
    SystemPlatform platform;
    // 2^62 bytes exceed the address space of any Windows process, so the refusal does not depend
    // on the machine's memory.
    EXPECT_EQ(platform.allocateZeroed(std::size_t{1} << 62), nullptr);
}

TEST(Win32Memory, PhysicalMemoryIsReported) {
    SystemPlatform platform;
    const auto total = platform.totalPhysicalMemory();
    ASSERT_TRUE(total.has_value());
    // The floor of 67,108,864 bytes also catches a wrong unit: 16 GiB counted in KiB would be
    // 16,777,216 and fail.
    EXPECT_GT(*total, std::uint64_t{64} << 20);
}

TEST(Win32Places, ProgramFileIsTheRunningProgram) {
    SystemPlatform platform;
    const std::string path = platform.programFilePath();
    // Keeps size() - 4 below from wrapping round on a short path.
    ASSERT_GT(path.size(), 4u);
    EXPECT_EQ(path.substr(path.size() - 4), ".exe");
    EXPECT_NE(path.find("platform_tests"), std::string::npos) << path;
    EXPECT_TRUE(platform.fileExists(path));
}

TEST(Win32Places, UserDataRootIsAnExistingFolderWithoutTrailingSeparator) {
    SystemPlatform platform;
    const std::string root = platform.userDataRoot();
    // back() on an empty string is undefined, so the test has to stop here.
    ASSERT_FALSE(root.empty());
    EXPECT_NE(root.back(), '\\');
    const auto attributes = platform.attributesOf(root);
    ASSERT_TRUE(attributes.has_value()) << root;
    EXPECT_NE(*attributes & kAttributeDirectory, 0u);
}

TEST(Win32Places, FixedDrivesAreNotRemovable) {
    SystemPlatform platform;
    char windows[MAX_PATH] = {};
    ASSERT_NE(GetWindowsDirectoryA(windows, MAX_PATH), 0u);
    // Zarn.exe need not exist there; the question is about the drive the path lies on.
    EXPECT_FALSE(platform.isOnRemovableMedia(std::string(windows) + "\\Zarn.exe"));
    EXPECT_FALSE(platform.isOnRemovableMedia(""));
}

TEST(Win32Places, WindowsConventions) {
    SystemPlatform platform;
    EXPECT_EQ(platform.pathSeparator(), '\\');
    EXPECT_EQ(platform.installedShareFolder(), "");
}

TEST(Win32Places, CommandLineIsTheProcessOwn) {
    const std::string line = windowsCommandLine();
    // Only the program's name is looked for, since the arguments differ from run to run.
    EXPECT_NE(line.find("platform_tests"), std::string::npos) << line;
}

}  // namespace
}  // namespace zarn::testing
