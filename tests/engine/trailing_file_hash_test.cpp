/*
 * Checks that a hash which reads a file back behind its writer ends with the digest of the whole
 * file, or with nothing when the file cannot be read back. The tests write through an open file,
 * pass the running length to written() and take the result from finish() with the final length.
 * The expected value comes from digestOf, which hashes the same bytes in memory. The hash works on
 * the test's open file, so it is declared after it and destroyed first.
 */
#include "engine/trailing_file_hash.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "engine/whole_file_hash.h"
#include "support/failing_platform.h"
#include "support/temp_folder.h"

namespace zarn {
namespace {

using testing::FailingPlatform;
using testing::Operation;
using testing::patternBytes;
using testing::TempFolder;

WholeFileDigest digestOf(std::span<const std::uint8_t> bytes) {
    WholeFileHash hash;
    hash.update(bytes);
    return hash.digest();
}

class TrailingFileHashTest : public ::testing::Test {
protected:
    // Opened for reading as well as writing, because the hash reads back through the same open
    // file the test writes to. Every call uses the same name, so a loop drops one file before it
    // creates the next.
    std::unique_ptr<File> createFile() {
        return platform.createFile(folder.file("rebuilt.bin"), CreateAccess::ReadWrite,
                                   kAttributeNormal);
    }

    TempFolder folder;
    FailingPlatform platform;
};

// However the writes are cut and however often they are announced, the digest is the
// file's; the reading thread takes what it is given while the writer goes on.
TEST_F(TrailingFileHashTest, DigestIsTheWholeFilesHoweverItIsWritten) {
    // Three full buffers and a rest of 4321 bytes, so the end of the file does not fall on a
    // buffer's edge.
    const auto data = patternBytes(3 * kHashReadSize + 4321, 9);
    struct Case {
        std::size_t piece;
        bool announce;
        bool pause;
    } const cases[] = {
        {1000, true, false},
        {kHashReadSize, true, false},
        {kHashReadSize + 1, true, true},
        {3 * kHashReadSize, true, false},
        {64 * 1024, false, false},  // announced only at the end
    };
    // Read back, whether or not the file shows its system handle.
    for (const bool handles : {false, true}) {
        platform.keepSystemHandles(handles);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.piece);
            SCOPED_TRACE(handles ? "handles" : "no handles");
            const auto file = createFile();
            ASSERT_TRUE(file);
            TrailingFileHash trailing(platform, *file);
            std::size_t written = 0;
            while (written < data.size()) {
                const std::size_t piece = std::min(c.piece, data.size() - written);
                ASSERT_EQ(file->writeFrom(std::span(data).subspan(written, piece)), piece);
                written += piece;
                // The running total from the start of the file, not the size of this piece.
                if (c.announce) trailing.written(written);
                if (c.pause) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            // In the case that never announces, this is the first the hash hears of any bytes, so
            // finish has to have the whole file read before it answers.
            const auto digest = trailing.finish(file->length());
            ASSERT_TRUE(digest.has_value());
            EXPECT_EQ(*digest, digestOf(data));
        }
    }
    EXPECT_GT(platform.calls(Operation::ReadAt), 0u);
}

// A file written whole before the reading starts is read back in pieces of the hash's
// buffer through the file's own reads, never through views of it, even where the file
// could be mapped: unmapping views would hold up the threads that write the file.
TEST_F(TrailingFileHashTest, ReadsBackThroughItsBufferEvenWhereTheFileCouldBeMapped) {
    const auto data = patternBytes(9 * kHashReadSize + 5, 4);
    for (const bool handles : {false, true}) {
        platform.keepSystemHandles(handles);
        const unsigned readsBefore = platform.calls(Operation::ReadAt);
        const unsigned mapsBefore = platform.calls(Operation::Map);
        const auto file = createFile();
        ASSERT_TRUE(file);
        ASSERT_EQ(file->writeFrom(data), data.size());
        TrailingFileHash trailing(platform, *file);
        trailing.written(data.size());
        EXPECT_EQ(trailing.finish(file->length()), digestOf(data)) << handles;
        // Nine full buffers and a last read of 5 bytes make ten.
        EXPECT_EQ(platform.calls(Operation::ReadAt) - readsBefore, 10u) << handles;
        EXPECT_EQ(platform.calls(Operation::Map) - mapsBefore, 0u) << handles;
    }
}

TEST_F(TrailingFileHashTest, AnEmptyFileHasTheEmptyDigest) {
    const auto file = createFile();
    TrailingFileHash trailing(platform, *file);
    // No written() call comes first: zero bytes still give a digest, that of no input, and not an
    // empty result.
    EXPECT_EQ(trailing.finish(0), digestOf({}));
}

TEST_F(TrailingFileHashTest, GivesNothingWhenTheFileCannotBeReadBack) {
    const auto data = patternBytes(2 * kHashReadSize + 3, 4);
    struct Case {
        const char* what;
        std::function<void()> inject;
        std::uint64_t finishedLength;
    } const cases[] = {
        {"every read fails",
         [&] { platform.fail(Operation::ReadAt, {.times = testing::kEveryTime}); }, data.size()},
        {"a later read fails", [&] { platform.fail(Operation::ReadAt, {.afterCalls = 1}); },
         data.size()},
        {"the file is said to be longer than it is", [] {}, data.size() + 1},
        {"no reading memory", [&] { platform.failNext(Operation::Allocate); }, data.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform.clearFaults();
        const auto file = createFile();
        ASSERT_EQ(file->writeFrom(data), data.size());
        // Faults go in after the file is created and written and before the hash exists, so they
        // strike the hash's own allocation and reads and not the set-up.
        c.inject();
        TrailingFileHash trailing(platform, *file);
        trailing.written(data.size());
        EXPECT_FALSE(trailing.finish(c.finishedLength).has_value());
    }
}

TEST_F(TrailingFileHashTest, AFileThatCannotReadAtAPositionGivesNothing) {
    // The port's own answer for files that have no such read.
    class PlainFile final : public File {
    public:
        std::uint64_t length() override { return 10; }
        bool seekTo(std::uint64_t) override { return true; }
        // Claims full success, and the length agrees with finish(10), so neither can be the reason
        // for the missing digest. That leaves the positioned read, which this class does not
        // override.
        std::size_t readInto(std::span<std::uint8_t> buffer) override { return buffer.size(); }
        std::size_t writeFrom(std::span<const std::uint8_t> bytes) override { return bytes.size(); }
        FileTimes times() override { return {}; }
        bool setTimes(const FileTimes&) override { return true; }
    } file;
    TrailingFileHash trailing(platform, file);
    trailing.written(10);
    EXPECT_FALSE(trailing.finish(10).has_value());
}

TEST_F(TrailingFileHashTest, StopsWhenGoneBeforeTheEnd) {
    const auto data = patternBytes(8 * kHashReadSize, 2);
    for (int round = 0; round < 3; ++round) {
        const auto file = createFile();
        ASSERT_EQ(file->writeFrom(data), data.size());
        {
            // Destroyed with half the bytes announced and finish never called, so the destructor
            // has to end the reading by itself.
            TrailingFileHash trailing(platform, *file);
            trailing.written(data.size() / 2);
        }
        // The one open file is the test's own: the hash has neither closed it nor left another
        // open.
        EXPECT_EQ(platform.openFiles(), 1);
    }
}

}  // namespace
}  // namespace zarn
