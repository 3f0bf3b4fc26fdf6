#include "engine/whole_file_hash.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/viewed_file_hash.h"
#include "platform/forwarding_platform.h"
#include "support/failing_platform.h"
#include "support/temp_folder.h"

namespace zarn {
namespace {

using testing::FailingPlatform;
using testing::Operation;
using testing::patternBytes;
using testing::TempFolder;
using testing::writeBytes;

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
    if (!wideHashAvailable()) GTEST_SKIP() << "this processor has no AVX2";
    for (const std::size_t size :
         {std::size_t{241}, std::size_t{1025}, std::size_t{300'001}, 3 * kHashReadSize + 5}) {
        const auto data = patternBytes(size, static_cast<std::uint32_t>(size));
        WholeFileHash wide(HashCode::Best);
        WholeFileHash baseline(HashCode::Baseline);
        for (std::size_t at = 0; at < size; at += 777) {
            const auto piece = std::span(data).subspan(at, std::min<std::size_t>(777, size - at));
            wide.update(piece);
            baseline.update(piece);
            if (at % (777 * 100) == 0) {
                ASSERT_EQ(wide.digest(), baseline.digest()) << at;
            }
        }
        EXPECT_EQ(wide.digest(), baseline.digest()) << size;
    }
}

class HashFileTest : public ::testing::Test {
protected:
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
            EXPECT_GT(reads, data_.size() / 100) << c.scratch;
        }
    }
}

TEST_F(HashFileTest, GivesNothingForAFileItCannotReadWhole) {
    const std::string path = writeFile(3 * kHashReadSize);
    std::vector<std::uint8_t> scratch(kHashReadSize);

    EXPECT_FALSE(hashFile(platform_, folder_.file("missing.bin"), scratch).has_value());

    // A file that reads at a position is read once more through its own position: only
    // both failing loses the digest.
    platform_.failNext(Operation::ReadAt, /*afterCalls=*/1);
    platform_.failNext(Operation::Read, /*afterCalls=*/1);
    EXPECT_FALSE(hashFile(platform_, path, scratch).has_value());

    platform_.clearFaults();
    platform_.shortReadAtNext(1000, {.afterCalls = 2});
    platform_.shortReadNext(1000, {.afterCalls = 2});
    EXPECT_FALSE(hashFile(platform_, path, scratch).has_value());

    platform_.clearFaults();
    platform_.shortReadAtNext(1000, {.afterCalls = 2});
    EXPECT_EQ(hashFile(platform_, path, scratch), digestOf(data_));

    // A length told differently at the end than at the start.
    platform_.clearFaults();
    platform_.failNext(Operation::Length);
    EXPECT_FALSE(hashFile(platform_, path, scratch).has_value());

    platform_.clearFaults();
    platform_.failNext(Operation::Allocate);
    EXPECT_FALSE(hashFile(platform_, path, {}).has_value());

    const std::atomic<bool> stop{true};
    EXPECT_FALSE(hashFile(platform_, path, scratch, &stop).has_value());
    EXPECT_EQ(platform_.openFiles(), 0);
}

// Thousands of hand-overs between the reading and the hashing side, in whatever order the
// threads happen to take them.
TEST_F(HashFileTest, KeepsThePiecesInOrderThroughManyHandOvers) {
    const std::string path = writeFile(200'003);
    std::vector<std::uint8_t> scratch(2 * 37);
    for (int round = 0; round < 5; ++round) {
        platform_.failNext(Operation::Allocate);
        const auto digest = hashFile(platform_, path, scratch);
        ASSERT_TRUE(digest.has_value());
        EXPECT_EQ(*digest, digestOf(data_)) << round;
    }
}

TEST_F(HashFileTest, HashesInTheBackgroundWhileTheCallerWorks) {
    const std::string path = writeFile(3 * kHashReadSize + 5);
    BackgroundFileHash background(platform_, path);
    const auto digest = background.wait();
    ASSERT_TRUE(digest.has_value());
    EXPECT_EQ(*digest, digestOf(data_));
    EXPECT_FALSE(background.wait().has_value());

    BackgroundFileHash missing(platform_, folder_.file("missing.bin"));
    EXPECT_FALSE(missing.wait().has_value());

    platform_.failNext(Operation::ReadAt, /*afterCalls=*/1);
    platform_.failNext(Operation::Read, /*afterCalls=*/1);
    BackgroundFileHash failing(platform_, path);
    EXPECT_FALSE(failing.wait().has_value());
}

TEST_F(HashFileTest, AnAbandonedBackgroundHashEndsAndClosesItsFile) {
    const std::string path = writeFile(8 * kHashReadSize);
    for (int round = 0; round < 3; ++round) {
        { BackgroundFileHash background(platform_, path); }
        EXPECT_EQ(platform_.openFiles(), 0);
    }
}

// The views the real file gives, each path forced: views throughout, no view at all
// (read ahead at offsets instead), and views refused after the first (the rest read
// stretch by stretch).
TEST_F(HashFileTest, HashesFromViewsOrReadsWhereTheFileGivesNone) {
    const std::string path = writeFile(2 * kHashViewSize + 12'345);
    struct Case {
        const char* name;
        unsigned mapsBeforeRefusal;
        bool reads;
    } const cases[] = {
        {"views throughout", testing::kEveryTime, false},
        {"no view", 0, true},
        {"views refused after the first", 1, true},
    };
    std::vector<std::uint8_t> scratch(kHashReadSize);
    for (const Case& c : cases) {
        platform_.clearFaults();
        platform_.keepSystemHandles();
        if (c.mapsBeforeRefusal != testing::kEveryTime) {
            platform_.fail(Operation::Map,
                           {.afterCalls = c.mapsBeforeRefusal, .times = testing::kEveryTime});
        }
        const unsigned readsBefore = readCalls();
        const unsigned mapsBefore = platform_.calls(Operation::Map);
        EXPECT_EQ(hashFile(platform_, path, scratch), digestOf(data_)) << c.name;
        EXPECT_EQ(readCalls() > readsBefore, c.reads) << c.name;
        EXPECT_GE(platform_.calls(Operation::Map), mapsBefore + 1) << c.name;
    }
    // Around the ends of views, and the empty file, which has none.
    platform_.clearFaults();
    platform_.keepSystemHandles();
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, kHashViewSize - 1, kHashViewSize, kHashViewSize + 1}) {
        const std::string sized = writeFile(size);
        EXPECT_EQ(hashFile(platform_, sized, scratch), digestOf(data_)) << size;
    }
    EXPECT_EQ(platform_.openFiles(), 0);
}

// Views count as the program's memory. However slowly they are unmapped (here each
// takes a millisecond, holding the helpers up), no more than the bound are mapped at once.
class SlowViewsPlatform : public ForwardingPlatform {
public:
    using ForwardingPlatform::ForwardingPlatform;

    std::unique_ptr<File> openForReading(const std::string& path, Sharing sharing) override {
        std::unique_ptr<File> file = ForwardingPlatform::openForReading(path, sharing);
        if (!file) return nullptr;
        return std::make_unique<CountingFile>(std::move(file), *this);
    }

    std::atomic<int> live{0};
    std::atomic<int> most{0};

private:
    class CountedView : public MappedBytes {
    public:
        CountedView(std::unique_ptr<MappedBytes> inner, SlowViewsPlatform& owner)
            : inner_(std::move(inner)), owner_(owner) {
            const int now = ++owner_.live;
            int seen = owner_.most.load();
            while (now > seen && !owner_.most.compare_exchange_weak(seen, now)) {
            }
        }
        ~CountedView() override {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            --owner_.live;
        }
        std::span<const std::uint8_t> bytes() const override { return inner_->bytes(); }
        bool intact() const override { return inner_->intact(); }

    private:
        std::unique_ptr<MappedBytes> inner_;
        SlowViewsPlatform& owner_;
    };

    class CountingFile : public ForwardingFile {
    public:
        CountingFile(std::unique_ptr<File> inner, SlowViewsPlatform& owner)
            : ForwardingFile(std::move(inner)), owner_(owner) {}
        std::unique_ptr<MappedBytes> mapForReading(std::uint64_t offset,
                                                   std::size_t count) override {
            std::unique_ptr<MappedBytes> view = ForwardingFile::mapForReading(offset, count);
            if (!view) return nullptr;
            return std::make_unique<CountedView>(std::move(view), owner_);
        }

    private:
        SlowViewsPlatform& owner_;
    };
};

TEST_F(HashFileTest, KeepsFewViewsMappedHoweverSlowlyTheyGo) {
    const std::string path = writeFile(40 * kHashViewSize / 4 + 3);
    const std::unique_ptr<Platform> system = makeSystemPlatform();
    SlowViewsPlatform slow(*system);
    std::vector<std::uint8_t> scratch(kHashReadSize);
    EXPECT_EQ(hashFile(slow, path, scratch), digestOf(data_));
    EXPECT_GT(slow.most.load(), 1);
    EXPECT_LE(slow.most.load(), static_cast<int>(kHashViewsAhead + kHashViewsBehind));
    EXPECT_EQ(slow.live.load(), 0);
}

TEST_F(HashFileTest, CopyThroughHashMovesAndHashesTheSameBytes) {
    const std::string path = writeFile(2 * kHashReadSize + 999);
    const std::string copyPath = folder_.file("copy.bin");
    std::vector<std::uint8_t> scratch(64 * 1024);
    const std::uint64_t skip = 1000;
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
    EXPECT_EQ(copied.size(), count);
}

TEST_F(HashFileTest, CopyThroughHashStopsWhereAWriteFails) {
    const std::string path = writeFile(kHashReadSize);
    std::vector<std::uint8_t> scratch(4096);
    auto from = platform_.openForReading(path, Sharing::OthersMayRead);
    auto to = platform_.createFile(folder_.file("copy.bin"), CreateAccess::Write, kAttributeNormal);
    ASSERT_TRUE(from && to);
    platform_.shortWriteNext(100, {.afterCalls = 3});
    WholeFileHash hash;
    const std::uint64_t moved = copyThroughHash(*from, *to, data_.size(), scratch, hash);
    EXPECT_EQ(moved, 3u * 4096 + 100);
    EXPECT_EQ(hash.bytesHashed(), moved);
}

}  // namespace
}  // namespace zarn
