/*
 * Checks the platform that other tests use to provoke failures: an armed fault must hit the
 * intended call, and the calls around it must do their real work. A test arms a fault, runs the
 * operation, and compares the result with the files in a temporary folder and with the platform's
 * counters. Files stay tied to the platform that opened them, so faults armed after the opening
 * still reach their reads and writes. A fault counts calls from the moment it is armed, which
 * makes the order of arming and calling part of each case.
 */
#include "support/failing_platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "support/temp_folder.h"

namespace zarn::testing {
namespace {

class FailingPlatformTest : public ::testing::Test {
protected:
    // Writes past the platform with the plain helper, so preparing a file adds nothing to the
    // counts of calls and does not use up a fault.
    std::string existing(const std::string& name, std::size_t size = 1000) {
        const std::string path = temp.file(name);
        writeBytes(path, patternBytes(size, 7));
        return path;
    }
    // Creating a file counts as Operation::Open, so faults armed for opening hit this as well.
    std::unique_ptr<File> create(const std::string& name) {
        return platform.createFile(temp.file(name), CreateAccess::ReadWrite, kAttributeNormal);
    }

    // Declared before the platform, so it is destroyed after it and the folder outlives the
    // platform.
    TempFolder temp;
    FailingPlatform platform;
};

TEST_F(FailingPlatformTest, FailsTheOpenAfterTheGivenNumberOfCalls) {
    const std::string path = existing("a.bin");
    // One call is let through, the second fails, and the third works again because the fault is
    // used up. The failed call still counts among the three.
    platform.failNext(Operation::Open, /*afterCalls=*/1);
    EXPECT_NE(platform.openForReading(path, Sharing::OthersMayRead), nullptr);
    EXPECT_EQ(platform.openForReading(path, Sharing::OthersMayRead), nullptr);
    EXPECT_NE(platform.openForReading(path, Sharing::OthersMayRead), nullptr);
    EXPECT_EQ(platform.calls(Operation::Open), 3u);
    EXPECT_EQ(platform.injected(Operation::Open), 1u);
}

TEST_F(FailingPlatformTest, PathFaultsHitOnlyMatchingPathsAsOftenAsAsked) {
    const std::string a = existing("part0001.zrn");
    const std::string b = existing("part0002.zrn");
    // Calls on the other path do not use up the two failures, and opening for update and for
    // reading draw on the same fault.
    platform.fail(Operation::Open, {.times = 2, .pathContains = "0002"});
    EXPECT_NE(platform.openForUpdate(a), nullptr);
    EXPECT_EQ(platform.openForUpdate(b), nullptr);
    EXPECT_NE(platform.openForUpdate(a), nullptr);
    EXPECT_EQ(platform.openForReading(b, Sharing::Exclusive), nullptr);
    EXPECT_NE(platform.openForReading(b, Sharing::Exclusive), nullptr);
    // Attempts that failed are listed too, in the order they were made.
    EXPECT_EQ(platform.openedPaths(), (std::vector<std::string>{a, b, a, b, b}));

    platform.fail(Operation::Open, {.times = kEveryTime, .pathContains = "out"});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(create("out.bin"), nullptr);
    EXPECT_NE(create("other.bin"), nullptr);
}

TEST_F(FailingPlatformTest, FailedReadLeavesThePositionForTheNextRead) {
    const auto bytes = patternBytes(100, 3);
    writeBytes(temp.file("a.bin"), bytes);
    auto file = platform.openForReading(temp.file("a.bin"), Sharing::OthersMayRead);
    ASSERT_NE(file, nullptr);
    platform.failNext(Operation::Read);
    std::vector<std::uint8_t> buffer(100);
    EXPECT_EQ(file->readInto(buffer), 0u);
    // The failed read gave 0 bytes and did not move the position, so this one gets all 100 from
    // the start of the file.
    EXPECT_EQ(file->readInto(buffer), 100u);
    EXPECT_EQ(buffer, bytes);
}

TEST_F(FailingPlatformTest, ShortReadStopsAtTheGivenCount) {
    const auto bytes = patternBytes(100, 3);
    writeBytes(temp.file("a.bin"), bytes);
    auto file = platform.openForReading(temp.file("a.bin"), Sharing::OthersMayRead);
    ASSERT_NE(file, nullptr);
    platform.shortReadNext(10);
    std::vector<std::uint8_t> buffer(100);
    EXPECT_EQ(file->readInto(buffer), 10u);
    // The short read moved the position by the 10 bytes it gave, so the rest must go behind them
    // in the buffer. A short read counts as an injected fault just as a failed one does.
    EXPECT_EQ(file->readInto(std::span(buffer).subspan(10)), 90u);
    EXPECT_EQ(buffer, bytes);
    EXPECT_EQ(platform.injected(Operation::Read), 1u);
}

TEST_F(FailingPlatformTest, FailsTheNthWriteAndCutsShortWrites) {
    auto file = create("out.bin");
    ASSERT_NE(file, nullptr);
    const auto bytes = patternBytes(1000, 5);
    // Both faults count from here, and the failed write counts for the second one: write 3 fails,
    // and write 4 is cut to 100 bytes.
    platform.failNext(Operation::Write, /*afterCalls=*/2);
    platform.shortWriteNext(100, {.afterCalls = 3});
    EXPECT_EQ(file->writeFrom(bytes), 1000u);
    EXPECT_EQ(file->writeFrom(bytes), 1000u);
    EXPECT_EQ(file->writeFrom(bytes), 0u);
    EXPECT_EQ(file->writeFrom(bytes), 100u);
    EXPECT_EQ(file->writeFrom(bytes), 1000u);
    file.reset();
    // The file is closed before it is read back. The five writes add up to 1000 + 1000 + 0 + 100 +
    // 1000 = 3100 bytes.
    EXPECT_EQ(readBytes(temp.file("out.bin")).size(), 3100u);
    EXPECT_EQ(platform.bytesWritten(), 3100u);
}

TEST_F(FailingPlatformTest, DiskFillsUpAfterTheGivenBytesAcrossFiles) {
    auto first = create("one.bin");
    auto second = create("two.bin");
    ASSERT_TRUE(first && second);
    // The limit is one budget for both files: the first write takes 1000, the second gets the 500
    // left, and the third gets nothing.
    platform.limitDiskBytes(1500);
    const auto bytes = patternBytes(1000, 5);
    EXPECT_EQ(first->writeFrom(bytes), 1000u);
    EXPECT_EQ(second->writeFrom(bytes), 500u);
    EXPECT_EQ(first->writeFrom(bytes), 0u);
    EXPECT_EQ(first->length() + second->length(), 1500u);
}

TEST_F(FailingPlatformTest, DataMovesThroughTheWrappedFilesSoFaultsApply) {
    const auto bytes = patternBytes(1000, 9);
    writeBytes(temp.file("in.bin"), bytes);
    // A scratch buffer of 100 bytes splits the 1000 bytes into ten reads and ten writes, which
    // gives the faults below a step to hit.
    std::vector<std::uint8_t> scratch(100);

    struct Case {
        const char* name;
        std::function<void(FailingPlatform&)> arm;
        std::uint64_t expected;
    };
    // The expected count is what arrived before the move stopped. Three good reads give 300, five
    // good writes give 500, a full read and a short one give 100 + 42 = 142, and a limit of 250
    // cuts the third write to 50.
    const Case cases[] = {
        {"no fault", [](FailingPlatform&) {}, 1000},
        {"read fails", [](FailingPlatform& p) { p.failNext(Operation::Read, 3); }, 300},
        {"write fails", [](FailingPlatform& p) { p.failNext(Operation::Write, 5); }, 500},
        {"short read", [](FailingPlatform& p) { p.shortReadNext(42, {.afterCalls = 1}); }, 142},
        {"disk full", [](FailingPlatform& p) { p.limitDiskBytes(250); }, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case left armed before the files are opened. The new fault is
        // armed only after both are open, so it counts the calls of the move alone.
        platform.clearFaults();
        auto from = platform.openForReading(temp.file("in.bin"), Sharing::OthersMayRead);
        auto to = create("out.bin");
        ASSERT_TRUE(from && to);
        c.arm(platform);
        EXPECT_EQ(platform.moveData(*from, *to, bytes.size(), scratch), c.expected);
        to.reset();
        const auto written = readBytes(temp.file("out.bin"));
        // Compares as many bytes as were written, so a move that stopped early must have left an
        // unbroken beginning of the source.
        EXPECT_TRUE(std::equal(written.begin(), written.end(), bytes.begin()));
    }
}

// Each attempt runs twice: the first meets the fault and must report failure, the second must
// succeed on the same platform. An attempt therefore has to be repeatable and prepare whatever it
// needs itself.
TEST_F(FailingPlatformTest, EveryOtherOperationFailsOnceWhenAsked) {
    struct Case {
        Operation operation;
        std::function<bool(FailingPlatform&, const TempFolder&)> attempt;
    };
    const Case cases[] = {
        {Operation::CreateFolder,
         [](FailingPlatform& p, const TempFolder& t) { return p.createFolder(t.file("folder")); }},
        {Operation::RemoveFile,
         [](FailingPlatform& p, const TempFolder& t) {
             // Written anew on each attempt, so that there is a file to remove whatever the
             // attempt before did.
             writeBytes(t.file("doomed"), {1});
             return p.removeFile(t.file("doomed"));
         }},
        {Operation::ReplaceContents,
         [](FailingPlatform& p, const TempFolder& t) {
             const std::uint8_t byte = 1;
             return p.replaceFileContents(t.file("settings"), {&byte, 1});
         }},
        {Operation::Attributes,
         [](FailingPlatform& p, const TempFolder& t) {
             return p.attributesOf(t.path().string()).has_value();
         }},
        {Operation::SetTimes,
         [](FailingPlatform& p, const TempFolder& t) {
             auto file = p.createFile(t.file("timed"), CreateAccess::Write, kAttributeNormal);
             return file && file->setTimes({0, 133'000'000'000'000'000, 133'000'000'000'000'000});
         }},
        {Operation::Seek,
         [](FailingPlatform& p, const TempFolder& t) {
             auto file = p.createFile(t.file("seek"), CreateAccess::Write, kAttributeNormal);
             return file && file->seekTo(10);
         }},
        {Operation::Length,
         [](FailingPlatform& p, const TempFolder& t) {
             writeBytes(t.file("sized"), {1, 2, 3});
             auto file = p.openForReading(t.file("sized"), Sharing::OthersMayRead);
             // Comparing with the real size of 3 turns a length into a yes or no; a failed call
             // must not happen to give the right number.
             return file && file->length() == 3;
         }},
        {Operation::Allocate,
         [](FailingPlatform& p, const TempFolder&) { return p.allocateZeroed(4096) != nullptr; }},
        {Operation::ClaimInstance,
         [](FailingPlatform& p, const TempFolder&) { return p.claimSingleInstance(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.operation));
        platform.failNext(c.operation);
        EXPECT_FALSE(c.attempt(platform, temp));
        EXPECT_TRUE(c.attempt(platform, temp));
        // The platform is shared by all cases, but injected faults are counted per operation and
        // each operation has one row, so the count stays at 1.
        EXPECT_EQ(platform.injected(c.operation), 1u);
    }
}

TEST_F(FailingPlatformTest, FailedReplaceLeavesTheOldContents) {
    writeBytes(temp.file("settings"), {1, 2, 3});
    platform.failNext(Operation::ReplaceContents);
    const std::uint8_t byte = 9;
    // The braces make a view of one byte, so a replacement that got through would leave a shorter
    // file with other contents.
    EXPECT_FALSE(platform.replaceFileContents(temp.file("settings"), {&byte, 1}));
    EXPECT_EQ(readBytes(temp.file("settings")), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(FailingPlatformTest, AllocationsFailForTheFirstAttemptsOfASizeOrAboveALimit) {
    // With no size given, the fault takes the next two allocations; the third shows that it is
    // used up.
    platform.fail(Operation::Allocate, {.times = 2});
    EXPECT_EQ(platform.allocateZeroed(4096), nullptr);
    EXPECT_EQ(platform.allocateZeroed(4096), nullptr);
    EXPECT_NE(platform.allocateZeroed(4096), nullptr);

    // Only the second allocation of exactly 5000 bytes fails; other sizes do not count.
    platform.fail(Operation::Allocate, {.afterCalls = 1, .bytes = 5000});
    EXPECT_NE(platform.allocateZeroed(5000), nullptr);
    EXPECT_NE(platform.allocateZeroed(4096), nullptr);
    EXPECT_EQ(platform.allocateZeroed(5000), nullptr);
    EXPECT_NE(platform.allocateZeroed(5000), nullptr);

    // The limit is inclusive: exactly 1 << 20 bytes are granted, one byte more is refused.
    platform.limitAllocationSize(1 << 20);
    EXPECT_EQ(platform.allocateZeroed((1 << 20) + 1), nullptr);
    EXPECT_NE(platform.allocateZeroed(1 << 20), nullptr);
}

TEST_F(FailingPlatformTest, MemoryStatusCanBeUnknownOrAnyValue) {
    platform.setPhysicalMemory(std::nullopt);
    EXPECT_FALSE(platform.totalPhysicalMemory().has_value());
    platform.setPhysicalMemory(std::uint64_t{3} << 30);
    EXPECT_EQ(platform.totalPhysicalMemory(), std::uint64_t{3} << 30);
    // Clearing the faults also drops the memory override, so the last check needs a machine whose
    // memory size can be read.
    platform.clearFaults();
    EXPECT_TRUE(platform.totalPhysicalMemory().has_value());
}

TEST_F(FailingPlatformTest, PlacesCanBeOverridden) {
    platform.setPlaces({.programFilePath = "/opt/zarn/bin/zarn",
                        .userDataRoot = temp.path().string(),
                        .desktopFolder = "/desk",
                        .installedShareFolder = "",
                        .removableMedia = true});
    EXPECT_EQ(platform.programFilePath(), "/opt/zarn/bin/zarn");
    EXPECT_EQ(platform.userDataRoot(), temp.path().string());
    EXPECT_EQ(platform.desktopFolder(), "/desk");
    EXPECT_EQ(platform.installedShareFolder(), "");
    // The answer comes from the flag, as the path is just the temporary folder of the test.
    EXPECT_TRUE(platform.isOnRemovableMedia(temp.path().string()));
}

// Closing happens when the owning pointer lets go of the file, so the count shows whether tested
// code still holds one.
TEST_F(FailingPlatformTest, CountsFilesLeftOpen) {
    const std::string path = existing("a.bin");
    auto one = platform.openForReading(path, Sharing::OthersMayRead);
    auto two = platform.openForReading(path, Sharing::OthersMayRead);
    EXPECT_EQ(platform.openFiles(), 2);
    one.reset();
    EXPECT_EQ(platform.openFiles(), 1);
    two.reset();
    EXPECT_EQ(platform.openFiles(), 0);
}

TEST_F(FailingPlatformTest, RecordsShellIntegrationInsteadOfDoingIt) {
    platform.registerFileAssociation("/opt/zarn/bin/");
    platform.openDocument("/opt/zarn/ReadMe.htm");
    EXPECT_EQ(platform.registeredFolders(), (std::vector<std::string>{"/opt/zarn/bin/"}));
    EXPECT_EQ(platform.openedDocuments(), (std::vector<std::string>{"/opt/zarn/ReadMe.htm"}));
    EXPECT_TRUE(platform.claimSingleInstance());
    // A second claim succeeds without the first being given up, so a test can start the program's
    // claim more than once.
    EXPECT_TRUE(platform.claimSingleInstance());
}

TEST_F(FailingPlatformTest, SkippedSleepsAreCountedButDoNotWait) {
    platform.skipSleeping();
    const auto start = std::chrono::steady_clock::now();
    platform.sleepMilliseconds(10'000);
    // The bound lies well below the 10 seconds asked for, so a real sleep would fail here while a
    // slow machine still passes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(platform.millisecondsSlept(), 10'000u);
}

TEST_F(FailingPlatformTest, EndProcessExitsWithThePlatformsCode) {
    // Asked for beforehand because endProcess does not return. The death test runs that call in a
    // child process and compares its exit code and its error output, so the test program itself
    // goes on.
    const int code = platform.exitCode(ExitReason::Abandoned);
    EXPECT_EXIT(platform.endProcess(ExitReason::Abandoned), ::testing::ExitedWithCode(code),
                "endProcess: Abandoned");
}

}  // namespace
}  // namespace zarn::testing
