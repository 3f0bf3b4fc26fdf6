/*
 * Checks the whole-file hash, from digests of bytes in memory up to files that are read, hashed in
 * the background or copied. The first tests compare digests with fixed values, with the same data
 * cut into other pieces, between the two processor codes, and with the xxhsum tool where that is
 * installed. The HashFileTest fixture then writes a pattern to a file, keeps the same bytes in
 * data_, and holds hashFile, BackgroundFileHash and copyThroughHash against digestOf over those
 * bytes. Its platform injects the faults and counts reads and open files, so tests clear old
 * faults between cases.
 */
#include "engine/whole_file_hash.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/failing_platform.h"
#include "support/temp_folder.h"

namespace zarn {
namespace {

using testing::FailingPlatform;
using testing::Operation;
using testing::patternBytes;
using testing::TempFolder;
using testing::writeBytes;

// High half of each byte first, in lower-case digits, so the text can be compared with the tool's:
// 0x9a gives '9' from the shift and 'a' from the mask.
std::string hexOf(const WholeFileDigest& digest) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t b : digest) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0xF];
    }
    return text;
}

WholeFileDigest digestOf(std::span<const std::uint8_t> bytes) {
    WholeFileHash hash;
    hash.update(bytes);
    return hash.digest();
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(WholeFileHash, GivesTheCanonicalXxh3Digest) {
    // As xxhsum -H2 prints them.
    struct Case {
        std::string text;
        std::string hex;
    } const cases[] = {
        {"", "99aa06d3014798d86001c324468d497f"},
        {"abc", "06b05ab6733a618578af5f94892f3950"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hexOf(digestOf(bytesOf(c.text))), c.hex) << c.text;
}

TEST(WholeFileHash, IsTheSameFedInAnyPieces) {
    const auto data = patternBytes(300'000, 7);
    const WholeFileDigest whole = digestOf(data);
    // Sizes on and off the 64-byte stripe, and one large enough for few updates: 65'537 takes four
    // full pieces and leaves 37'852 bytes for a fifth.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{64},
                                    std::size_t{240}, std::size_t{4096}, std::size_t{65'537}}) {
        WholeFileHash hash;
        for (std::size_t at = 0; at < data.size(); at += piece) {
            hash.update(std::span(data).subspan(at, std::min(piece, data.size() - at)));
        }
        EXPECT_EQ(hash.bytesHashed(), data.size());
        EXPECT_EQ(hash.digest(), whole) << piece;
    }
}

// The reference tool reads the files itself, so the comparison covers reading as well.
TEST(WholeFileHash, AgreesWithXxhsumOnFiles) {
    // The shell gives a non-zero status when it finds no such command, and the test is then
    // skipped instead of failing.
    if (std::system("command -v xxhsum >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xxhsum is not installed (Debian package xxhash)";
    }
    TempFolder folder;
    FailingPlatform platform;
    std::vector<std::uint8_t> scratch(kHashReadSize);
    const std::size_t sizes[] = {0, 5, 1'000'003, 2 * kHashReadSize + 129};
    for (const std::size_t size : sizes) {
        const std::string path = folder.file("file-" + std::to_string(size));
        const std::string listing = folder.file("xxhsum-" + std::to_string(size) + ".txt");
        writeBytes(path, patternBytes(size, static_cast<std::uint32_t>(size)));
        const std::string command = "xxhsum -H2 '" + path + "' > '" + listing + "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;

        std::string expected;
        // The tool prints the digest before the file name, and >> stops at the first space, so
        // only the digest is read.
        std::ifstream(listing) >> expected;
        const auto digest = hashFile(platform, path, scratch);
        ASSERT_TRUE(digest.has_value()) << size;
        EXPECT_EQ(hexOf(*digest), expected) << size;
    }
}

// The AVX2 and the baseline code of XXH3, each fed whole and in pieces that end inside
// a stripe (64 bytes) and a block (1024), over the lengths where XXH3 changes its way
// (3, 8, 16, 128, 240 bytes) and well past a block: every digest is the reference tool's.
TEST(WholeFileHash, EveryProcessorCodeGivesTheReferenceDigest) {
    if (std::system("command -v xxhsum >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xxhsum is not installed (Debian package xxhash)";
    }
    if (!wideHashAvailable()) std::printf("this processor has no AVX2: Best is the baseline\n");
    TempFolder folder;
    const std::size_t sizes[] = {1,
                                 3,
                                 4,
                                 8,
                                 9,
                                 16,
                                 17,
                                 128,
                                 129,
                                 240,
                                 241,
                                 1023,
                                 1024,
                                 1025,
                                 4 * 1024 + 63,
                                 300'001,
                                 3 * kHashReadSize + 5};
    for (const std::size_t size : sizes) {
        const auto data = patternBytes(size, static_cast<std::uint32_t>(size) * 3 + 1);
        const std::string path = folder.file("data-" + std::to_string(size));
        const std::string listing = folder.file("data-" + std::to_string(size) + ".txt");
        writeBytes(path, data);
        const std::string command = "xxhsum -H2 '" + path + "' > '" + listing + "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::string expected;
        std::ifstream(listing) >> expected;
        for (const HashCode code : {HashCode::Best, HashCode::Baseline}) {
            // The first piece size feeds everything in one update. Data of up to 1000 bytes goes
            // in whole in the other two runs as well, as the min below cuts the piece to what
            // there is.
            for (const std::size_t piece : {size, std::size_t{1000}, std::size_t{65'537}}) {
                WholeFileHash hash(code);
                for (std::size_t at = 0; at < size; at += piece) {
                    hash.update(std::span(data).subspan(at, std::min(piece, size - at)));
                }
                EXPECT_EQ(hexOf(hash.digest()), expected)
                    << size << " bytes in pieces of " << piece << ", code "
                    << (code == HashCode::Best ? "best" : "baseline");
            }
        }
    }
}

// Without the reference tool (under Wine) the two codes still have to agree.
TEST(WholeFileHash, TheAvx2AndTheBaselineCodeAgree) {
    // Best would be the baseline here, and the test would only compare that code with itself.
    if (!wideHashAvailable()) GTEST_SKIP() << "this processor has no AVX2";
    for (const std::size_t size :
         {std::size_t{241}, std::size_t{1025}, std::size_t{300'001}, 3 * kHashReadSize + 5}) {
        const auto data = patternBytes(size, static_cast<std::uint32_t>(size));
        WholeFileHash wide(HashCode::Best);
        WholeFileHash baseline(HashCode::Baseline);
        // 777 is 12 stripes and 9 bytes, so the cuts move through the stripe from one update to
        // the next.
        for (std::size_t at = 0; at < size; at += 777) {
            const auto piece = std::span(data).subspan(at, std::min<std::size_t>(777, size - at));
            wide.update(piece);
            baseline.update(piece);
            // Every hundredth piece the digest is taken with more data still to come; for 300'001
            // bytes that is at 0, 77'700, 155'400 and 233'100. A difference then shows near where
            // it begins.
            if (at % (777 * 100) == 0) {
                ASSERT_EQ(wide.digest(), baseline.digest()) << at;
            }
        }
        EXPECT_EQ(wide.digest(), baseline.digest()) << size;
    }
}

class HashFileTest : public ::testing::Test {
protected:
    // Replaces both the file and data_, so data_ matches only the file written last. The name is
    // the same each time.
    std::string writeFile(std::size_t size) {
        data_ = patternBytes(size, static_cast<std::uint32_t>(size) + 1);
        const std::string path = folder_.file("source.bin");
        writeBytes(path, data_);
        return path;
    }

    // Reads of either kind: at a position, and through the file's own position.
    unsigned readCalls() {
        return platform_.calls(Operation::ReadAt) + platform_.calls(Operation::Read);
    }

    TempFolder folder_;
    FailingPlatform platform_;
    std::vector<std::uint8_t> data_;
};

TEST_F(HashFileTest, EqualsTheHashInMemoryForSizesAroundTheReadSize) {
    constexpr std::size_t s = kHashReadSize;
    // One byte either side of a full read, exact multiples, where no short read marks the end, and
    // a longer file with a rest.
    const std::size_t sizes[] = {0, 1, s - 1, s, s + 1, 2 * s, 5 * s + 12'345};
    std::vector<std::uint8_t> scratch(s);
    for (const std::size_t size : sizes) {
        const std::string path = writeFile(size);
        const auto digest = hashFile(platform_, path, scratch);
        ASSERT_TRUE(digest.has_value()) << size;
        EXPECT_EQ(*digest, digestOf(data_)) << size;
    }
    EXPECT_EQ(platform_.openFiles(), 0);
}

TEST_F(HashFileTest, MakesDoWithAnyScratchSize) {
    const std::string path = writeFile(3 * kHashReadSize + 77);
    struct Case {
        std::size_t scratch;
        bool allocationFails;
        // Three full buffers and a tail of 77 bytes take four reads; true here means the case must
        // keep to that.
        bool fewReads;
    } const cases[] = {
        {100, false, true},  // a buffer of its own instead
        {100, true, false},  // the small buffer, many reads
        {kHashReadSize + 1, false, true},
        {8 * kHashReadSize, false, true},
    };
    for (const auto& c : cases) {
        platform_.clearFaults();
        if (c.allocationFails) platform_.failNext(Operation::Allocate);
        std::vector<std::uint8_t> scratch(c.scratch);
        const unsigned readsBefore = readCalls();
        const auto digest = hashFile(platform_, path, scratch);
        ASSERT_TRUE(digest.has_value()) << c.scratch;
        EXPECT_EQ(*digest, digestOf(data_)) << c.scratch;
        const unsigned reads = readCalls() - readsBefore;
        if (c.fewReads) {
            EXPECT_LE(reads, 4u) << c.scratch;
        } else {
            // With 100 bytes a read, the count is at least the length divided by 100, and a tail
            // adds one more.
            EXPECT_GT(reads, data_.size() / 100) << c.scratch;
        }
    }
}

TEST_F(HashFileTest, GivesNothingForAFileItCannotReadWhole) {
    const std::string path = writeFile(3 * kHashReadSize);
    std::vector<std::uint8_t> scratch(kHashReadSize);
    EXPECT_FALSE(hashFile(platform_, folder_.file("missing.bin"), scratch).has_value());

    // afterCalls lets that many calls through first: 1 makes the second read fail, 2 makes the
    // third bring 1000 bytes where a full buffer was due.
    struct Case {
        const char* name;
        void (*arrange)(FailingPlatform&);
        // False passes an empty span, so with the allocation refused as well there is no buffer at
        // all to read into.
        bool withScratch;
    } const cases[] = {
        {"the second read fails",
         [](FailingPlatform& p) { p.failNext(Operation::Read, /*afterCalls=*/1); }, true},
        {"the third read comes short",
         [](FailingPlatform& p) { p.shortReadNext(1000, {.afterCalls = 2}); }, true},
        {"the first read fails", [](FailingPlatform& p) { p.failNext(Operation::Read); }, true},
        {"no seek to the start", [](FailingPlatform& p) { p.failNext(Operation::Seek); }, true},
        // Told differently at the start than at the end.
        {"the length", [](FailingPlatform& p) { p.failNext(Operation::Length); }, true},
        {"no memory and no scratch", [](FailingPlatform& p) { p.failNext(Operation::Allocate); },
         false},
    };
    for (const Case& c : cases) {
        platform_.clearFaults();
        c.arrange(platform_);
        EXPECT_FALSE(hashFile(platform_, path,
                              c.withScratch ? std::span(scratch) : std::span<std::uint8_t>())
                         .has_value())
            << c.name;
    }
    // A read at a position failing is no concern: the hash reads through the file's own.
    platform_.clearFaults();
    platform_.fail(Operation::ReadAt, {.times = testing::kEveryTime});
    EXPECT_EQ(hashFile(platform_, path, scratch), digestOf(data_));

    platform_.clearFaults();
    // Set before the call, with the faults cleared, so the stop flag is the only reason for the
    // missing digest.
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(hashFile(platform_, path, scratch, &stop).has_value());
    EXPECT_EQ(platform_.openFiles(), 0);
}

TEST_F(HashFileTest, HashesInTheBackgroundWhileTheCallerWorks) {
    const std::string path = writeFile(3 * kHashReadSize + 5);
    BackgroundFileHash background(platform_, path);
    const auto digest = background.wait();
    ASSERT_TRUE(digest.has_value());
    EXPECT_EQ(*digest, digestOf(data_));
    // The first wait hands the digest over; a second has nothing left to give.
    EXPECT_FALSE(background.wait().has_value());

    // A file that cannot be opened shows up as an empty result from wait, not at construction.
    BackgroundFileHash missing(platform_, folder_.file("missing.bin"));
    EXPECT_FALSE(missing.wait().has_value());

    // Injected before the hash is built, because its reading can begin as soon as it exists.
    platform_.failNext(Operation::Read, /*afterCalls=*/1);
    BackgroundFileHash failing(platform_, path);
    EXPECT_FALSE(failing.wait().has_value());
}

TEST_F(HashFileTest, AnAbandonedBackgroundHashEndsAndClosesItsFile) {
    const std::string path = writeFile(8 * kHashReadSize);
    for (int round = 0; round < 3; ++round) {
        { BackgroundFileHash background(platform_, path); }
        // Checked straight after the destructor, with no wait: the file has to be closed by the
        // time it returns.
        EXPECT_EQ(platform_.openFiles(), 0);
    }
}

TEST_F(HashFileTest, CopyThroughHashMovesAndHashesTheSameBytes) {
    const std::string path = writeFile(2 * kHashReadSize + 999);
    const std::string copyPath = folder_.file("copy.bin");
    std::vector<std::uint8_t> scratch(64 * 1024);
    const std::uint64_t skip = 1000;
    // Leaves out 1000 bytes in front and 10 at the end, which makes 2 * kHashReadSize - 11, so a
    // copy that ignored the source's position or ran on to the end of the file would show.
    const std::uint64_t count = data_.size() - skip - 10;
    {
        auto from = platform_.openForReading(path, Sharing::OthersMayRead);
        auto to = platform_.createFile(copyPath, CreateAccess::Write, kAttributeNormal);
        ASSERT_TRUE(from && to);
        ASSERT_TRUE(from->seekTo(skip));
        WholeFileHash hash;
        EXPECT_EQ(copyThroughHash(*from, *to, count, scratch, hash), count);
        const std::span<const std::uint8_t> moved =
            std::span(data_).subspan(skip, static_cast<std::size_t>(count));
        EXPECT_EQ(hash.digest(), digestOf(moved));
    }
    const auto copied = testing::readBytes(copyPath);
    EXPECT_TRUE(std::equal(copied.begin(), copied.end(), data_.begin() + skip));
    // Needed beside the comparison above, which goes only as far as the copy does and would pass a
    // copy cut short.
    EXPECT_EQ(copied.size(), count);
}

TEST_F(HashFileTest, CopyThroughHashStopsWhereAWriteFails) {
    const std::string path = writeFile(kHashReadSize);
    std::vector<std::uint8_t> scratch(4096);
    auto from = platform_.openForReading(path, Sharing::OthersMayRead);
    auto to = platform_.createFile(folder_.file("copy.bin"), CreateAccess::Write, kAttributeNormal);
    ASSERT_TRUE(from && to);
    // Three writes of 4096 bytes pass and the fourth takes only 100, so 12'388 bytes arrive.
    platform_.shortWriteNext(100, {.afterCalls = 3});
    WholeFileHash hash;
    const std::uint64_t moved = copyThroughHash(*from, *to, data_.size(), scratch, hash);
    EXPECT_EQ(moved, 3u * 4096 + 100);
    // The hash has to count the bytes that were written, not those read: the 3996 that the fourth
    // write left out must not enter the digest.
    EXPECT_EQ(hash.bytesHashed(), moved);
}

}  // namespace
}  // namespace zarn
