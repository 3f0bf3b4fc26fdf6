#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/forwarding_platform.h"
#include "platform/platform.h"
#include "platform/system_platform.h"
#include "support/failing_platform.h"
#include "support/temp_folder.h"

namespace zarn::testing {
namespace {

class MoveData : public ::testing::Test {
protected:
    void SetUp() override {
        source = patternBytes(300'000, 11);
        writeBytes(temp.file("in.bin"), source);
    }
    std::unique_ptr<File> openSource() {
        return platform->openForReading(temp.file("in.bin"), Sharing::OthersMayRead);
    }

    TempFolder temp;
    std::unique_ptr<Platform> platform = makeSystemPlatform();
    std::vector<std::uint8_t> source;
};

// Whichever way the bytes went, both files' positions must stand right after them.
TEST_F(MoveData, BetweenFilesKeepsBothPositions) {
    auto from = openSource();
    auto to = platform->createFile(temp.file("out.bin"), CreateAccess::Write, kAttributeNormal);
    ASSERT_TRUE(from && to);
    ASSERT_TRUE(from->seekTo(1000));
    const std::vector<std::uint8_t> header{'Z', 'A', 'R', 'N'};
    ASSERT_EQ(to->writeFrom(header), header.size());

    std::vector<std::uint8_t> scratch(4096);
    EXPECT_EQ(platform->moveData(*from, *to, 200'000, scratch), 200'000u);
    std::vector<std::uint8_t> next(10);
    ASSERT_EQ(from->readInto(next), 10u);
    EXPECT_TRUE(std::equal(next.begin(), next.end(), source.begin() + 201'000));
    ASSERT_EQ(to->writeFrom(header), header.size());
    to.reset();

    std::vector<std::uint8_t> expected(header);
    expected.insert(expected.end(), source.begin() + 1000, source.begin() + 201'000);
    expected.insert(expected.end(), header.begin(), header.end());
    EXPECT_EQ(readBytes(temp.file("out.bin")), expected);
}

TEST_F(MoveData, StopsShortAtTheEndOfTheSource) {
    auto from = openSource();
    auto to = platform->createFile(temp.file("out.bin"), CreateAccess::Write, kAttributeNormal);
    ASSERT_TRUE(from && to);
    ASSERT_TRUE(from->seekTo(source.size() - 100));
    std::vector<std::uint8_t> scratch(4096);
    EXPECT_EQ(platform->moveData(*from, *to, 1000, scratch), 100u);
    EXPECT_EQ(platform->moveData(*from, *to, 1000, scratch), 0u);
}

// The kernel copies only between regular files; to a pipe the move falls back to
// reads and writes through the caller's buffer, however small.
TEST_F(MoveData, FallsBackToTheBufferWhereTheKernelCannotCopy) {
    const std::string fifo = temp.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto pipe = platform->openForUpdate(fifo);
    ASSERT_NE(pipe, nullptr);
    auto from = openSource();
    ASSERT_NE(from, nullptr);
    ASSERT_TRUE(from->seekTo(5));

    std::vector<std::uint8_t> scratch(7);
    EXPECT_EQ(platform->moveData(*from, *pipe, 1000, scratch), 1000u);
    std::vector<std::uint8_t> back(1000);
    ASSERT_EQ(pipe->readInto(back), 1000u);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), source.begin() + 5));

    std::vector<std::uint8_t> next(3);
    ASSERT_EQ(from->readInto(next), 3u);
    EXPECT_TRUE(std::equal(next.begin(), next.end(), source.begin() + 1005));
}

// Synthetic files such as those under /proc tell the kernel they are empty; their
// bytes still arrive, whichever way the kernel was asked to move them.
TEST_F(MoveData, CopiesFromFilesThatClaimNoLength) {
    for (const TransferWay way : {TransferWay::Best, TransferWay::KernelCopy,
                                  TransferWay::ThroughPipe, TransferWay::IntoView}) {
        SystemPlatform forced(way);
        auto from = forced.openForReading("/proc/self/stat", Sharing::OthersMayRead);
        ASSERT_NE(from, nullptr);
        EXPECT_EQ(from->length(), 0u);
        auto to = forced.createFile(temp.file("out.bin"), CreateAccess::Write, kAttributeNormal);
        ASSERT_NE(to, nullptr);
        std::vector<std::uint8_t> scratch(16);
        EXPECT_EQ(forced.moveData(*from, *to, 20, scratch), 20u);
        EXPECT_EQ(to->length(), 20u);
    }
}

TEST_F(MoveData, FailsWhenTheTargetCannotTakeTheBytes) {
    auto from = openSource();
    auto to = platform->openForReading(temp.file("in.bin"), Sharing::OthersMayRead);
    ASSERT_TRUE(from && to);
    std::vector<std::uint8_t> scratch(4096);
    EXPECT_EQ(platform->moveData(*from, *to, 1000, scratch), 0u);
}

// The views of a shared target: a file that someone cuts shorter under them cannot kill
// the program (a read into a view past the file's end would fault); the move goes on
// through the buffer, whose writes put every byte where it belongs.
TEST_F(MoveData, ATargetCutShorterUnderItsViewsStillGetsEveryByte) {
    SystemPlatform forced(TransferWay::IntoView);
    auto from = openSource();
    auto to = forced.createFile(temp.file("out.bin"), CreateAccess::ReadWrite, kAttributeNormal);
    ASSERT_TRUE(from && to);
    const std::unique_ptr<SharedTarget> shared = forced.shareTarget(*to);
    ASSERT_NE(shared, nullptr);
    std::vector<std::uint8_t> scratch(4096);
    ASSERT_EQ(shared->moveInto(*from, 0, 0, 200'000, scratch), 200'000u);
    ASSERT_EQ(::ftruncate(static_cast<int>(*to->systemHandle()), 0), 0);
    EXPECT_EQ(shared->moveInto(*from, 150'000, 150'000, 50'000, scratch), 50'000u);
    const auto written = readBytes(temp.file("out.bin"));
    ASSERT_EQ(written.size(), 200'000u);
    EXPECT_TRUE(std::equal(written.begin() + 150'000, written.end(), source.begin() + 150'000));
}

// The bytes of a file's pages that this process has mapped, from the kernel's own walk
// of its page tables.
std::uint64_t mappedBytesOf(const std::string& path) {
    std::ifstream maps("/proc/self/smaps");
    std::uint64_t kib = 0;
    bool inFile = false;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "Rss:") {
            std::uint64_t size = 0;
            words >> size;
            if (inFile) kib += size;
        } else if (!first.empty() && first.back() != ':') {
            // A mapping's first line: its address range, then its file's path last.
            inFile = line.size() >= path.size() &&
                     line.compare(line.size() - path.size(), path.size(), path) == 0;
        }
    }
    return kib * 1024;
}

// What the views of a shared target fill stays in the file but not mapped: pages that
// stay mapped count as the program's memory, which must not grow with the file. Moves of
// a segment's size one after the other, as a join's thread makes them, then one large
// move, leave only a few MiB of the target mapped at any time, and every byte in place.
TEST_F(MoveData, TheViewsOfASharedTargetKeepLittleOfItMapped) {
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    const auto large = patternBytes(48 * kMiB, 3);
    writeBytes(temp.file("large.bin"), large);
    SystemPlatform forced(TransferWay::IntoView);
    auto from = forced.openForReading(temp.file("large.bin"), Sharing::OthersMayRead);
    auto to = forced.createFile(temp.file("out.bin"), CreateAccess::ReadWrite, kAttributeNormal);
    ASSERT_TRUE(from && to);
    std::unique_ptr<SharedTarget> shared = forced.shareTarget(*to);
    ASSERT_NE(shared, nullptr);
    std::vector<std::uint8_t> scratch(4096);
    // The kernel names a mapped file by its path with every link resolved.
    const std::string target = std::filesystem::canonical(temp.file("out.bin")).string();
    std::uint64_t mostMapped = 0;
    constexpr std::uint64_t kSegment = 512 * 1024;
    for (std::uint64_t at = 0; at < 32 * kMiB; at += kSegment) {
        ASSERT_EQ(shared->moveInto(*from, at, at, kSegment, scratch), kSegment);
        mostMapped = std::max(mostMapped, mappedBytesOf(target));
    }
    ASSERT_EQ(shared->moveInto(*from, 32 * kMiB, 32 * kMiB, 16 * kMiB, scratch), 16 * kMiB);
    mostMapped = std::max(mostMapped, mappedBytesOf(target));
    // The views are seen at all: a path the kernel spells otherwise would show nothing.
    EXPECT_GT(mostMapped, 0u);
    EXPECT_LE(mostMapped, 8 * kMiB);
    shared.reset();
    EXPECT_EQ(mappedBytesOf(target), 0u);
    to.reset();
    EXPECT_TRUE(readBytes(temp.file("out.bin")) == large);
}

// A target that cannot be read cannot be viewed: it is not shared, and moves into it go
// one after the other.
TEST_F(MoveData, AWriteOnlyTargetIsNotShared) {
    SystemPlatform forced(TransferWay::IntoView);
    auto to = forced.createFile(temp.file("out.bin"), CreateAccess::Write, kAttributeNormal);
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(forced.shareTarget(*to), nullptr);
}

class PassingFile final : public ForwardingFile {
public:
    using ForwardingFile::ForwardingFile;
};

// With no buffer at all only the kernel can move the bytes: a decorator that leaves the
// system handle alone keeps that way open, the failing platform's files close it so that
// their faults apply.
TEST_F(MoveData, TheKernelCopyWorksThroughADecoratorThatKeepsTheHandle) {
    PassingFile from(openSource());
    PassingFile to(
        platform->createFile(temp.file("out.bin"), CreateAccess::Write, kAttributeNormal));
    ForwardingPlatform forwarding(*platform);
    EXPECT_EQ(forwarding.moveData(from, to, source.size(), {}), source.size());
    EXPECT_EQ(readBytes(temp.file("out.bin")), source);

    FailingPlatform failing;
    auto faultyFrom = failing.openForReading(temp.file("in.bin"), Sharing::OthersMayRead);
    auto faultyTo =
        failing.createFile(temp.file("again.bin"), CreateAccess::Write, kAttributeNormal);
    ASSERT_TRUE(faultyFrom && faultyTo);
    EXPECT_EQ(failing.moveData(*faultyFrom, *faultyTo, source.size(), {}), 0u);
    std::vector<std::uint8_t> scratch(4096);
    failing.failNext(Operation::Write, 3);
    EXPECT_EQ(failing.moveData(*faultyFrom, *faultyTo, source.size(), scratch), 3u * 4096u);
}

// The kernel's own ways under a real failure: a file size limit makes the target refuse
// bytes past it (EFBIG) inside one process, as a full disk would. Whichever kernel way
// moved them, the move stops there with the target's reason, the source's position stands
// right after the bytes that got through, and nothing of the failed move reaches the
// next one (splice leaves the bytes it could not write in its pipe).
TEST_F(MoveData, TheKernelWaysReportAFileThatCannotGrowAsTheTargetsFailure) {
    struct Case {
        const char* name;
        TransferWay way;
        std::uint64_t sourceAt;
    } const cases[] = {
        {"copy_file_range", TransferWay::KernelCopy, 0},
        {"splice", TransferWay::ThroughPipe, 0},
        // Data 8 bytes into a page, as a later segment's of a join: the pipe's way.
        {"the best way from a segment's data", TransferWay::Best, 8},
        // The file cannot be made long enough for the views: the buffer's writes meet
        // the limit.
        {"views", TransferWay::IntoView, 0},
        {"views from a segment's data", TransferWay::IntoView, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // In the child only: the limit and the signal it would raise stay there.
            ::signal(SIGXFSZ, SIG_IGN);
            constexpr std::uint64_t kLimit = 8192;
            const struct rlimit limit { kLimit, kLimit };
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
            SystemPlatform forced(c.way);
            auto from = forced.openForReading(temp.file("in.bin"), Sharing::OthersMayRead);
            auto to =
                forced.createFile(temp.file("limited.bin"), CreateAccess::Write, kAttributeNormal);
            if (!from || !to || !from->seekTo(c.sourceAt)) ::_exit(3);
            std::vector<std::uint8_t> scratch(4096);
            clearSystemError();
            if (forced.moveData(*from, *to, 100'000, scratch) != kLimit) ::_exit(4);
            if (to->lastError() != EFBIG || from->lastError() != 0) ::_exit(5);
            if (lastSystemError() != EFBIG) ::_exit(6);
            std::vector<std::uint8_t> next(10);
            if (from->readInto(next) != next.size() ||
                !std::equal(next.begin(), next.end(), source.begin() + c.sourceAt + kLimit)) {
                ::_exit(7);
            }
            auto again =
                forced.createFile(temp.file("again.bin"), CreateAccess::Write, kAttributeNormal);
            if (!again || forced.moveDataAt(*from, 100, *again, 0, 4096, scratch) != 4096) {
                ::_exit(8);
            }
            again.reset();
            const auto written = readBytes(temp.file("again.bin"));
            if (!std::equal(written.begin(), written.end(), source.begin() + 100) ||
                written.size() != 4096) {
                ::_exit(9);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}  // namespace
}  // namespace zarn::testing
