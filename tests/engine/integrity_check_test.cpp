#include "engine/integrity_check.h"
#include "engine/partial_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/checksum.h"
#include "engine/whole_file_hash.h"
#include "engine_harness.h"

namespace zarn {
namespace {

using testing::EngineTest;
using testing::fileBytes;
using testing::Operation;
using testing::writeBytes;

// The set the trouble was first seen on: 90,000 bytes in segments of 6 KB make 15
// segments, and the 32-bit checksum's last chunk starts past the scrambled bytes of the
// last segment, so it matches whatever the key.
constexpr std::size_t kSourceSize = 90'000;
constexpr std::uint32_t kSegmentKB = 6;
constexpr std::uint32_t kSegments = 15;
// Offsets in the rebuilt file: inside segment 8, and inside the last checksum chunk.
constexpr std::size_t kMiddleOffset = 7 * 6144 + 1000;
constexpr std::size_t kLastChunkOffset = kSourceSize - 10;

std::uint32_t wordAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
           std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

std::string hexOf(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = at; i < at + count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

void changeByte(const std::string& path, std::size_t offset, std::uint8_t mask = 0x40) {
    auto bytes = fileBytes(path);
    ASSERT_LT(offset, bytes.size()) << path;
    bytes[offset] ^= mask;
    writeBytes(path, bytes);
}

void fillBytes(const std::string& path, std::size_t from, std::size_t to, std::uint8_t value) {
    auto bytes = fileBytes(path);
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(from),
              bytes.begin() + static_cast<std::ptrdiff_t>(to), value);
    writeBytes(path, bytes);
}

class IntegrityTest : public EngineTest {
protected:
    // Splits a source named `name` into a set, scrambled with key when one is given.
    void splitSource(const std::string& name, std::size_t size, std::uint32_t segmentKB,
                     const std::string& key = {}) {
        source = makeSource(name, size, 77);
        armSplit(source, segmentKB);
        job.encrypt = !key.empty();
        job.keyText = key;
        run();
        ASSERT_EQ(job.phase.load(), 200u);
        ASSERT_EQ(job.currentResult(), ResultCode::Finished);
        prefix = job.segmentPrefix;
    }

    // Joins the set into the folder "rebuilt"; encrypt with joinKey as the user set them.
    ResultCode joinSet(bool encrypt, const std::string& joinKey = {}) {
        std::filesystem::remove_all(rebuiltFolder());
        armJoin(segmentOf(prefix, 1), rebuiltFolder());
        job.encrypt = encrypt;
        job.keyText = joinKey;
        run();
        EXPECT_EQ(job.phase.load(), 200u);
        return job.currentResult();
    }

    std::string firstSegment() const { return segmentOf(prefix, 1); }
    std::string rebuiltFolder() const { return folder.file("rebuilt"); }
    std::string rebuiltPath() const { return pathIn(rebuiltFolder(), job.sourceName); }

    // Where a byte of the source lies in the set: the segment's path and the offset in it.
    std::pair<std::string, std::size_t> placeOf(std::size_t sourceOffset) const {
        const std::size_t segmentBytes = std::size_t{kSegmentKB} * 1024;
        const auto number = static_cast<std::uint32_t>(sourceOffset / segmentBytes + 1);
        const std::size_t header = number == 1 ? kSegmentHeaderSize : kContinuationHeaderSize;
        return {segmentOf(prefix, number), header + sourceOffset % segmentBytes};
    }

    std::string source;
    std::string prefix;
};

// ---- the split

TEST_F(IntegrityTest, SplitRecordsTheWholeSourceAsXxhsumHashesIt) {
    if (std::system("command -v xxhsum >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xxhsum is not installed (Debian package xxhash)";
    }
    splitSource("data.bin", kSourceSize, kSegmentKB);
    ASSERT_EQ(job.segmentCount, kSegments);
    const auto header = fileBytes(firstSegment());

    const std::string listing = folder.file("xxhsum.txt");
    const std::string command = "xxhsum -H2 '" + source + "' > '" + listing + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::string expected;
    std::ifstream(listing) >> expected;

    EXPECT_EQ(std::string(header.begin() + 570, header.begin() + 574), "ZXI1");
    EXPECT_EQ(wordAt(header, 574), kSegmentKB);
    EXPECT_EQ(hexOf(header, 578, 16), expected);
    EXPECT_EQ(wordAt(header, 594), 0u);
    EXPECT_TRUE(std::all_of(header.begin() + 598, header.begin() + 610,
                            [](std::uint8_t b) { return b == 0; }));
    const auto crc = static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), &header[570], 40));
    EXPECT_EQ(wordAt(header, 610), crc);
    // The name's NUL and zeros up to the record.
    EXPECT_TRUE(std::all_of(header.begin() + 314 + 8, header.begin() + 570,
                            [](std::uint8_t b) { return b == 0; }));
}

TEST_F(IntegrityTest, EverythingButTheRecordIsWhatAnOlderWriterWrites) {
    splitSource("data.bin", kSourceSize, kSegmentKB, "secret");
    auto header = fileBytes(firstSegment());
    header.resize(kSegmentHeaderSize);
    std::array<std::uint8_t, kSegmentHeaderSize> bytes{};
    std::copy(header.begin(), header.end(), bytes.begin());
    const SegmentHeader fields = decodeSegmentHeader(bytes);

    std::fill(bytes.begin() + 570, bytes.begin() + 614, std::uint8_t{0});
    EXPECT_EQ(encodeSegmentHeader(fields), bytes);
    // The 32-bit checksum is the one the split always stored.
    EXPECT_EQ(fields.checksum, computeChecksum(context, source));
    EXPECT_EQ(fields.checksum, job.checksum);
    EXPECT_EQ(wordAt(header, 594), kIntegrityScrambled);
}

TEST_F(IntegrityTest, SplitWritesTheRecordOnlyWithTheChecksumOptionAndAHeader) {
    struct Case {
        const char* what;
        std::uint32_t useChecksum;
        RebuildMethod method;
        bool promptPerSegment;
        std::string key;
        bool written;
    } const cases[] = {
        {"checksum option", 1, RebuildMethod::Program, false, "", true},
        {"scrambled", 1, RebuildMethod::Program, false, "key", true},
        {"medium per segment", 1, RebuildMethod::Program, true, "", true},
        {"medium per segment, scrambled", 1, RebuildMethod::Program, true, "key", true},
        {"no checksum option", 0, RebuildMethod::Program, false, "", false},
        {"batch file", 1, RebuildMethod::BatchFile, false, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(outputFolder());
        std::filesystem::create_directories(outputFolder());
        settings.useChecksum = c.useChecksum;
        settings.rebuildMethod = c.method;
        job.promptPerSegment = c.promptPerSegment;
        const std::size_t openedBefore = platform.openedPaths().size();
        splitSource("data.bin", 3 * 6144 + 17, kSegmentKB, c.key);

        const auto header = fileBytes(firstSegment());
        const auto record = decodeIntegrityRecord(header);
        ASSERT_EQ(record.has_value(), c.written);
        const auto opened = platform.openedPaths();
        // Segment 1 is written once, record and all.
        EXPECT_EQ(std::count(opened.begin() + static_cast<std::ptrdiff_t>(openedBefore),
                             opened.end(), firstSegment()),
                  1);
        if (!c.written) continue;
        EXPECT_EQ(record->segmentSizeKB, kSegmentKB);
        EXPECT_EQ(record->scrambled, !c.key.empty());
        WholeFileHash expected;
        expected.update(fileBytes(source));
        EXPECT_EQ(record->hash, expected.digest());
    }
    EXPECT_EQ(platform.openFiles(), 0);
}

TEST_F(IntegrityTest, ANameOf255BytesGetsARecordAndALongerOneNone) {
    // Longer names than the file system takes are given to the engine through aliases.
    for (const std::size_t length : {std::size_t{255}, std::size_t{256}}) {
        SCOPED_TRACE(length);
        std::filesystem::remove_all(outputFolder());
        const std::string name = std::string(length - 4, 'n') + ".bin";
        platform.aliases.clear();
        platform.aliases[folder.file(name)] = folder.file("short.bin");
        platform.aliases[pathIn(rebuiltFolder(), name)] = pathIn(rebuiltFolder(), "short.bin");
        platform.aliases[pathIn(rebuiltFolder(), partialFileName(name, 1))] =
            pathIn(rebuiltFolder(), ".short.bin.partial");
        source = makeSource("short.bin", kSourceSize, 5);
        armSplit(source, kSegmentKB);
        job.inputPath = folder.file(name);
        run();
        ASSERT_EQ(job.phase.load(), 200u);
        prefix = job.segmentPrefix;

        const auto header = fileBytes(firstSegment());
        EXPECT_EQ(decodeIntegrityRecord(header).has_value(), length == 255);
        EXPECT_EQ(decodeSegmentHeader(std::span<const std::uint8_t, kSegmentHeaderSize>(
                                          header.data(), kSegmentHeaderSize))
                      .sourceName,
                  name);
        // Only a set with the record tells a damaged middle segment.
        changeByte(placeOf(kMiddleOffset).first, placeOf(kMiddleOffset).second);
        EXPECT_EQ(joinSet(false),
                  length == 255 ? ResultCode::ChecksumFailed : ResultCode::Finished);
        EXPECT_EQ(job.sourceName, name);
    }
}

// ---- the join

// What is done to a set before it is joined; any of these together.
enum Damage : unsigned {
    kIntact = 0,
    kMiddleByte = 1,
    kLastChunkByte = 2,
    kRecordByte = 4,    // one byte of the record's hash, its CRC-32 left as it was
    kRecordZeroed = 8,  // the 44 bytes as an older writer leaves them
    kLeftovers = 16,    // whatever an older writer left after the name's NUL
};

TEST_F(IntegrityTest, JoinResultsFollowTheRecord) {
    struct Case {
        const char* what;
        std::string splitKey;
        unsigned damage;
        std::uint32_t useChecksum;
        bool encrypt;
        std::string joinKey;
        ResultCode result;
        bool recordFound;
        bool hint;
    } const cases[] = {
        {"intact", "", kIntact, 1, false, "", ResultCode::Finished, true, false},
        {"one byte changed in the middle segment", "", kMiddleByte, 1, false, "",
         ResultCode::ChecksumFailed, true, false},
        {"one byte changed in the last chunk", "", kLastChunkByte, 1, false, "",
         ResultCode::ChecksumFailed, true, false},
        {"middle byte changed, checksum option off", "", kMiddleByte, 0, false, "",
         ResultCode::Finished, true, false},
        {"scrambled, joined with its key", "secret", kIntact, 1, true, "secret",
         ResultCode::Finished, true, false},
        {"scrambled, joined without a key", "secret", kIntact, 1, false, "",
         ResultCode::ChecksumFailed, true, true},
        {"scrambled, joined with a wrong key", "secret", kIntact, 1, true, "other",
         ResultCode::ChecksumFailed, true, false},
        {"scrambled, joined with the default key", "secret", kIntact, 1, true, "",
         ResultCode::ChecksumFailed, true, false},
        {"scrambled, no key, checksum option off", "secret", kIntact, 0, false, "",
         ResultCode::Finished, true, false},
        // Without a record the 32-bit checksum alone decides, as it always did.
        {"damaged record", "", kRecordByte, 1, false, "", ResultCode::Finished, false, false},
        {"damaged record, middle byte changed", "", kRecordByte | kMiddleByte, 1, false, "",
         ResultCode::Finished, false, false},
        {"damaged record, scrambled, no key", "secret", kRecordByte, 1, false, "",
         ResultCode::Finished, false, false},
        {"older writer, middle byte changed", "", kRecordZeroed | kMiddleByte, 1, false, "",
         ResultCode::Finished, false, false},
        {"older writer, last chunk byte changed", "", kRecordZeroed | kLastChunkByte, 1, false, "",
         ResultCode::ChecksumFailed, false, false},
        {"older writer's leftovers, scrambled, joined with its key", "secret", kLeftovers, 1, true,
         "secret", ResultCode::Finished, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(outputFolder());
        settings.useChecksum = 1;
        splitSource("data.bin", kSourceSize, kSegmentKB, c.splitKey);
        if ((c.damage & kMiddleByte) != 0) {
            changeByte(placeOf(kMiddleOffset).first, placeOf(kMiddleOffset).second);
        }
        if ((c.damage & kLastChunkByte) != 0) {
            changeByte(placeOf(kLastChunkOffset).first, placeOf(kLastChunkOffset).second);
        }
        if ((c.damage & kRecordByte) != 0) changeByte(firstSegment(), 583);
        if ((c.damage & kRecordZeroed) != 0) fillBytes(firstSegment(), 570, 614, 0);
        if ((c.damage & kLeftovers) != 0) fillBytes(firstSegment(), 314 + 9, 614, 0xCC);
        settings.useChecksum = c.useChecksum;
        EXPECT_EQ(joinSet(c.encrypt, c.joinKey), c.result);
        EXPECT_EQ(job.integrityRecord.has_value(), c.recordFound);
        EXPECT_EQ(checksumFailureHint(job), c.hint ? kScrambledHintText : "");
        const bool dataChanged = (c.damage & (kMiddleByte | kLastChunkByte)) != 0;
        const bool keyRight = c.splitKey.empty() || (c.encrypt && c.joinKey == c.splitKey);
        EXPECT_EQ(fileBytes(rebuiltPath()) == fileBytes(source), !dataChanged && keyRight);
    }
}

TEST_F(IntegrityTest, TheRebuiltFileIsReadBackWhileTheJoinWritesIt) {
    splitSource("data.bin", kSourceSize, kSegmentKB);
    const std::size_t openedBefore = platform.openedPaths().size();
    EXPECT_EQ(joinSet(false), ResultCode::Finished);
    EXPECT_GT(platform.callsOn(Operation::ReadAt, ".data.bin.partial"), 0u);
    // Created under its partial name, then opened once more for the 32-bit checksum alone.
    const auto opened = platform.openedPaths();
    EXPECT_EQ(std::count(opened.begin() + static_cast<std::ptrdiff_t>(openedBefore), opened.end(),
                         pathIn(rebuiltFolder(), ".data.bin.partial")),
              1);
    EXPECT_EQ(std::count(opened.begin() + static_cast<std::ptrdiff_t>(openedBefore), opened.end(),
                         rebuiltPath()),
              1);
    EXPECT_EQ(platform.openFiles(), 0);
}

// Where the rebuilt file cannot be read back as it is written, it is read whole once it
// is complete; a file that cannot be read at all fails the check.
TEST_F(IntegrityTest, ARebuiltFileNotReadBackIsReadWholeAfterwards) {
    // The segments are read at positions too; only the rebuilt file's reads fail.
    const testing::Fault kEveryReadBack{.times = testing::kEveryTime, .pathContains = "rebuilt"};
    struct Case {
        const char* what;
        bool damaged;
        std::function<void()> inject;
        ResultCode result;
    } const cases[] = {
        {"no read at a position", false, [&] { platform.fail(Operation::ReadAt, kEveryReadBack); },
         ResultCode::Finished},
        {"no read at a position, damaged", true,
         [&] { platform.fail(Operation::ReadAt, kEveryReadBack); }, ResultCode::ChecksumFailed},
        {"a later read back fails", false,
         [&] { platform.fail(Operation::ReadAt, {.afterCalls = 3, .pathContains = "rebuilt"}); },
         ResultCode::Finished},
        {"nor can it be read afterwards", false,
         [&] {
             platform.fail(Operation::ReadAt, kEveryReadBack);
             // The 32-bit checksum reads the last chunk in one go; the reads after it fail.
             platform.fail(
                 Operation::Read,
                 {.afterCalls = 1, .times = testing::kEveryTime, .pathContains = "rebuilt"});
         },
         ResultCode::ChecksumFailed},
        {"nor opened afterwards", false,
         [&] {
             platform.fail(Operation::ReadAt, kEveryReadBack);
             platform.fail(Operation::Open, {.afterCalls = 2, .pathContains = "rebuilt"});
         },
         ResultCode::ChecksumFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform.clearFaults();
        std::filesystem::remove_all(outputFolder());
        splitSource("data.bin", kSourceSize, kSegmentKB);
        if (c.damaged) changeByte(placeOf(kMiddleOffset).first, placeOf(kMiddleOffset).second);
        c.inject();
        EXPECT_EQ(joinSet(false), c.result);
        EXPECT_EQ(fileBytes(rebuiltPath()) == fileBytes(source), !c.damaged);
        EXPECT_EQ(platform.openFiles(), 0);
    }
}

TEST_F(IntegrityTest, AnAbandonedJoinComparesNothing) {
    splitSource("data.bin", kSourceSize, kSegmentKB);
    std::filesystem::remove(segmentOf(prefix, 9));
    notices.setDefaultAnswer(NoticeAnswer::Cancel);
    armJoin(segmentOf(prefix, 1), rebuiltFolder());
    run();
    EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
    // Nothing of it stays, under the final name or the partial one, nor the folder it made.
    EXPECT_FALSE(std::filesystem::exists(rebuiltFolder()));
    EXPECT_EQ(platform.openFiles(), 0);
}

class IntegrityDeathTest : public IntegrityTest {
protected:
    IntegrityDeathTest() {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        notices.setOnShow([](const testing::ShownNotice& shown) {
            std::fprintf(stderr, "notice: %s\n", shown.line2.c_str());
        });
    }
};

// A record that cannot be made or put down would leave a set that claims less than it
// should, so the split fails as it does when data does not get through.
TEST_F(IntegrityDeathTest, ASplitWhoseRecordCannotBeMadeOrWrittenEnds) {
    struct Case {
        const char* what;
        bool promptPerSegment;
        std::function<void()> inject;
    } const cases[] = {
        // The hash opens the source before anything else reads it.
        {"source not opened for the hash", false,
         [&] { platform.fail(Operation::Open, {.pathContains = "data.bin"}); }},
        {"record not written", false,
         [&] { platform.fail(Operation::Seek, {.pathContains = "0001.zrn"}); }},
        // Segment 1's writes: the header, the data, the checksum once the source's last
        // chunk is read, then the record.
        {"checksum cut short", false,
         [&] { platform.shortWriteNext(2, {.afterCalls = 2, .pathContains = "0001.zrn"}); }},
        {"record cut short", false,
         [&] { platform.shortWriteNext(10, {.afterCalls = 3, .pathContains = "0001.zrn"}); }},
        // With a medium per segment the checksum reads the source first, then the hash.
        {"source not opened for the hash, medium per segment", true,
         [&] { platform.fail(Operation::Open, {.afterCalls = 1, .pathContains = "data.bin"}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform.clearFaults();
        std::filesystem::create_directories(outputFolder());
        armSplit(makeSource("data.bin", kSourceSize, 3), kSegmentKB);
        job.promptPerSegment = c.promptPerSegment;
        c.inject();
        EXPECT_EXIT(run(), ::testing::ExitedWithCode(platform.exitCode(ExitReason::TransferError)),
                    "notice: File Write Error. The disk might be full.\nendProcess: TransferError");
    }
}

}  // namespace
}  // namespace zarn
