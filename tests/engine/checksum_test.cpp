#include "engine/checksum.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/work_buffer.h"
#include "engine_harness.h"

namespace zarn {
namespace {

using testing::EngineTest;
using testing::patternBytes;
using testing::writeBytes;

std::uint32_t le32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
           std::uint32_t{at[3]} << 24;
}

// The checksum the long way: every chunk read into the start of one zeroed buffer of
// B + 64 bytes, each chunk's words summed, the last sum kept.
std::uint32_t referenceChecksum(const std::vector<std::uint8_t>& data, std::uint32_t chunkSize) {
    const std::uint64_t length = data.size() & 0xFFFFFFFFu;
    std::vector<std::uint8_t> buffer(std::size_t{chunkSize} + 64, 0);
    std::uint32_t sum = 0;
    for (std::uint64_t at = 0; at < length;) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunkSize, length - at));
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), count, buffer.begin());
        sum = 0;
        for (std::size_t word = 0; word < (count + 3) / 4; ++word)
            sum += le32(&buffer[word * 4]);
        at += count;
    }
    return sum;
}

class ChecksumTest : public EngineTest {
protected:
    // A WorkBuffer of exactly `size` defined bytes: memory mode Physical on a machine
    // that reports that much memory.
    void useWorkBufferSize(std::uint32_t size) {
        releaseWorkBuffer(job);
        settings.memoryMode = MemoryMode::Physical;
        platform.setPhysicalMemory(size);
        job.segmentSizeKB = 4194304;
        ensureWorkBuffer(context);
        ASSERT_EQ(job.workBufferSize, size);
    }

    std::uint32_t checksumOf(const std::vector<std::uint8_t>& data) {
        const std::string path = folder.file("data");
        writeBytes(path, data);
        return computeChecksum(context, path);
    }
};

// Each test of the sum's arithmetic runs both ways of getting the bytes: read through
// memory, and straight from views of the file.
class ChecksumWayTest : public ChecksumTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { platform.keepSystemHandles(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(ReadAndViewed, ChecksumWayTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Viewed" : "Read"; });

TEST_P(ChecksumWayTest, AgreesWithReadingEveryChunkForManySizes) {
    // Chunk sizes of each remainder modulo 4, tiny and larger than a transfer piece.
    const std::uint32_t chunkSizes[] = {4, 5, 6, 7, 100, 101, 102, 103, 1025, 2050, 3075};
    const auto data = patternBytes(20000, 7);
    for (const std::uint32_t chunkSize : chunkSizes) {
        useWorkBufferSize(chunkSize);
        for (std::size_t length = 0; length < 40; ++length) {
            const std::vector<std::uint8_t> part(
                data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
            EXPECT_EQ(checksumOf(part), referenceChecksum(part, chunkSize))
                << "B " << chunkSize << ", length " << length;
        }
        for (std::size_t length :
             {std::size_t{chunkSize} - 1, std::size_t{chunkSize}, std::size_t{chunkSize} + 1,
              std::size_t{chunkSize} + 2, std::size_t{chunkSize} + 3,
              2 * std::size_t{chunkSize} + 1, std::size_t{5 * chunkSize} + 2, std::size_t{19997},
              std::size_t{20000}}) {
            if (length > data.size()) continue;
            const std::vector<std::uint8_t> part(
                data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
            EXPECT_EQ(checksumOf(part), referenceChecksum(part, chunkSize))
                << "B " << chunkSize << ", length " << length;
        }
    }
}

TEST_P(ChecksumWayTest, AgreesWithReadingEveryChunkWhenTheChunkExceedsTheTransferBuffer) {
    // B larger than the memory data moves through: the last chunk is read in pieces.
    const std::uint32_t chunkSize = 9 * 1025 * 1024 + 3;
    useWorkBufferSize(chunkSize);
    ASSERT_LT(job.workBufferBytes, chunkSize);
    const auto data = patternBytes(2 * std::size_t{chunkSize} + 4 * 1024 * 1024 + 1, 11);
    for (std::size_t length : {std::size_t{chunkSize}, std::size_t{chunkSize} + 2, data.size()}) {
        const std::vector<std::uint8_t> part(data.begin(),
                                             data.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(checksumOf(part), referenceChecksum(part, chunkSize)) << length;
    }
}

// The file gives a view of the last chunk's first stretch and then no more: the rest is
// read from where the views stopped.
TEST_F(ChecksumTest, ReadsOnWhereTheViewsStop) {
    const std::uint32_t chunkSize = 9 * 1025 * 1024 + 3;
    useWorkBufferSize(chunkSize);
    const auto data = patternBytes(2 * std::size_t{chunkSize}, 13);
    platform.keepSystemHandles();
    platform.fail(testing::Operation::Map, {.afterCalls = 1, .times = testing::kEveryTime});
    EXPECT_EQ(checksumOf(data), referenceChecksum(data, chunkSize));
    EXPECT_GE(platform.calls(testing::Operation::Map), 2u);
    EXPECT_GT(platform.calls(testing::Operation::Read), 0u);
}

TEST_F(ChecksumTest, FiveByteFileIsTwoWordsOfOneChunk) {
    useWorkBufferSize(524800);
    const std::vector<std::uint8_t> data = {0x01, 0x02, 0x03, 0x04, 0x05};
    EXPECT_EQ(checksumOf(data), 0x04030201u + 0x00000005u);
}

TEST_F(ChecksumTest, OnlyTheLastChunkCounts) {
    // 3,000,000 bytes with B = 524,800: the last chunk holds 376,000 bytes from 2,624,000.
    useWorkBufferSize(524800);
    const auto data = patternBytes(3000000, 3);
    std::uint32_t lastChunk = 0;
    for (std::size_t at = 2624000; at < 3000000; at += 4)
        lastChunk += le32(&data[at]);
    EXPECT_EQ(checksumOf(data), lastChunk);
    EXPECT_EQ(checksumOf(data), referenceChecksum(data, 524800));
}

TEST_F(ChecksumTest, FinalWordTakesWhatThePreviousChunkLeftInTheBuffer) {
    // B = 8, 10 bytes: the last chunk is bytes 8 and 9; its word continues with bytes 2
    // and 3 of the previous chunk, still in the buffer.
    useWorkBufferSize(8);
    const std::vector<std::uint8_t> data = {0, 0, 0xA2, 0xA3, 0, 0, 0, 0, 0x18, 0x19};
    EXPECT_EQ(checksumOf(data), 0xA3A21918u);
    // B = 5, 7 bytes: offsets 2 and 3 come from the previous chunk, nothing further.
    useWorkBufferSize(5);
    const std::vector<std::uint8_t> odd = {0x10, 0x11, 0x12, 0x13, 0x14, 0x25, 0x26};
    EXPECT_EQ(checksumOf(odd), 0x13122625u);
}

TEST_F(ChecksumTest, DependsOnTheWorkBufferSize) {
    const auto data = patternBytes(100000, 5);
    useWorkBufferSize(524800);
    const std::uint32_t whole = checksumOf(data);
    useWorkBufferSize(1025);
    EXPECT_NE(checksumOf(data), whole);
}

TEST_F(ChecksumTest, EmptyAndUnreadableFilesGiveZero) {
    useWorkBufferSize(1025);
    EXPECT_EQ(checksumOf({}), 0u);
    EXPECT_EQ(computeChecksum(context, folder.file("missing")), 0u);
}

TEST_F(ChecksumTest, MakesAWorkBufferFromTheSegmentSizeWhenThereIsNone) {
    job.segmentSizeKB = 1;
    const auto data = patternBytes(3000, 9);
    EXPECT_EQ(checksumOf(data), referenceChecksum(data, 1025));
    EXPECT_EQ(job.workBufferSize, 1025u);
}

TEST_F(ChecksumTest, ZeroSegmentSizeTakesTheFileAsOneChunk) {
    job.segmentSizeKB = 0;
    const auto data = patternBytes(4099, 9);
    std::uint32_t all = 0;
    std::vector<std::uint8_t> padded = data;
    padded.resize(4100, 0);
    for (std::size_t at = 0; at < padded.size(); at += 4)
        all += le32(&padded[at]);
    EXPECT_EQ(checksumOf(data), all);
}

// Files of 4 GiB and more count only their length modulo 2^32. Sparse files keep the
// tests quick; they need no room on the disk.
class LargeChecksumTest : public ChecksumTest {
protected:
    std::string sparseFile(
        std::uint64_t length,
        const std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>>& pieces) {
        const std::string path = folder.file("sparse");
        { std::ofstream out(path, std::ios::binary); }
        std::filesystem::resize_file(path, length);
        std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
        for (const auto& [at, bytes] : pieces) {
            io.seekp(static_cast<std::streamoff>(at));
            io.write(reinterpret_cast<const char*>(bytes.data()),
                     static_cast<std::streamsize>(bytes.size()));
        }
        return path;
    }
};

TEST_F(LargeChecksumTest, FileOfExactlyFourGiBHasChecksumZero) {
    useWorkBufferSize(524800);
    const std::string path =
        sparseFile(std::uint64_t{4} << 30,
                   {{100, {1, 2, 3, 4}}, {(std::uint64_t{4} << 30) - 4, {9, 9, 9, 9}}});
    EXPECT_EQ(computeChecksum(context, path), 0u);
}

TEST_F(LargeChecksumTest, FileOverFourGiBCountsOnlyItsReducedLength) {
    useWorkBufferSize(1025);
    // 4 GiB + 6 bytes counts as 6 bytes: a single chunk of the first six.
    const std::string path =
        sparseFile((std::uint64_t{4} << 30) + 6,
                   {{0, {1, 0, 0, 0, 2, 0}}, {std::uint64_t{4} << 30, {7, 7, 7, 7, 7, 7}}});
    EXPECT_EQ(computeChecksum(context, path), 3u);
}

}  // namespace
}  // namespace zarn
