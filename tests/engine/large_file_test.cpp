#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/segment_format.h"
#include "engine/worker.h"
#include "platform/system_platform.h"
#include "support/fake_ports.h"
#include "support/temp_folder.h"

namespace zarn {
namespace {

using testing::patternBytes;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
// Over 4 GiB, so sizes, offsets and the checksum's length all need their upper bits.
constexpr std::uint64_t kSourceSize = 4 * kGiB + 3 * 1024 * 1024 + 5;
// Segments of 4 GiB: the first holds 4 GiB of data, the second the rest.
constexpr std::uint32_t kSegmentSizeKB = 4194304;

struct Piece {
    std::uint64_t offset;
    std::vector<std::uint8_t> bytes;
};

// Data at the places that matter; everything else is a hole that reads as zeros.
std::vector<Piece> sourcePieces() {
    return {
        {0, patternBytes(5000, 1)},
        {4 * kGiB - 2500, patternBytes(5000, 2)},  // across the cut between the segments
        {2 * kGiB + 123, patternBytes(77, 3)},
        {kSourceSize - 4000, patternBytes(4000, 4)},
    };
}

void writePieces(const std::string& path, const std::vector<Piece>& pieces, std::uint64_t size) {
    { std::ofstream create(path, std::ios::binary); }
    std::filesystem::resize_file(path, size);
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    for (const Piece& piece : pieces) {
        out.seekp(static_cast<std::streamoff>(piece.offset));
        out.write(reinterpret_cast<const char*>(piece.bytes.data()),
                  static_cast<std::streamsize>(piece.bytes.size()));
    }
}

std::vector<std::uint8_t> bytesAt(const std::string& path, std::uint64_t offset,
                                  std::size_t count) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::vector<std::uint8_t> bytes(count);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// One real round trip of a file over 4 GiB on the system's own platform, scrambled and
// checked. It writes about 8.6 GB, so it steps aside when the disk lacks the room or
// when ZARN_SKIP_LARGE_FILE_TESTS is set.
TEST(LargeFileTest, FileOverFourGiBSplitsAndJoinsBack) {
    if (std::getenv("ZARN_SKIP_LARGE_FILE_TESTS") != nullptr) {
        GTEST_SKIP() << "ZARN_SKIP_LARGE_FILE_TESTS is set";
    }
    testing::TempFolder folder;
    std::error_code error;
    const auto space = std::filesystem::space(folder.path(), error);
    if (error || space.available < 2 * kSourceSize + kGiB) {
        GTEST_SKIP() << "needs about " << (2 * kSourceSize + kGiB) / kGiB << " GiB free on "
                     << folder.path();
    }

    const std::unique_ptr<Platform> platform = makeSystemPlatform();
    testing::ScriptedNotices notices;
    NoticeState notice;
    JobRecord job;
    SettingsRecord settings;
    settings.memoryMode = MemoryMode::Maximum;
    settings.useChecksum = 1;
    EngineOptions options;
    JobContext context{*platform, notices, notice, job, settings, options};
    const auto pathIn = [&](const std::string& folderPath, const std::string& name) {
        return joinPath(folderPath, name, platform->pathSeparator());
    };

    const std::string source = folder.file("large.img");
    writePieces(source, sourcePieces(), kSourceSize);
    const auto started = std::chrono::steady_clock::now();

    job.inputPath = source;
    job.fileSize = kSourceSize;
    job.segmentSizeKB = kSegmentSizeKB;
    job.outputFolder = folder.file("set");
    job.encrypt = true;
    job.keyText = "large";
    job.setPhase(JobPhase::Armed);
    runJob(context, nullptr);
    ASSERT_EQ(job.phase.load(), 200u);
    ASSERT_EQ(job.segmentCount, 2u);
    EXPECT_EQ(job.workBufferSize, 4000000000u);
    const std::string first = pathIn(folder.file("set"), "larg0001.zrn");
    EXPECT_EQ(std::filesystem::file_size(first), 4 * kGiB + 652);
    EXPECT_EQ(std::filesystem::file_size(pathIn(folder.file("set"), "larg0002.zrn")),
              kSourceSize - 4 * kGiB + 8);
    const auto sizeHigh = bytesAt(first, 618, 4);
    EXPECT_EQ(sizeHigh, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    const std::uint32_t stored = job.checksum;

    // The join, armed as the input inspection leaves it: once one piece after the other
    // as the platform moves them here, once several at once into views of the rebuilt
    // file, whose windows lie past 4 GiB too.
    SystemPlatform viewing(TransferWay::IntoView);
    EngineOptions viewingOptions;
    viewingOptions.joinThreads = 3;
    JobContext viewingContext{viewing, notices, notice, job, settings, viewingOptions};
    for (JobContext* joining : {&context, &viewingContext}) {
        SCOPED_TRACE(joining == &context ? "one piece after the other" : "several at once");
        std::filesystem::remove_all(folder.file("rebuilt"));
        std::unique_ptr<File> segment = platform->openForReading(first, Sharing::OthersMayRead);
        ASSERT_TRUE(segment);
        SegmentHeader header;
        ASSERT_EQ(readSegmentHeader(*segment, header), kSegmentHeaderSize);
        job.segmentSizeKB = derivedSegmentSizeKB(segment->length());
        segment.reset();
        job.segmentCount = header.segmentCount;
        job.sourceName = header.sourceName;
        job.fileSize = header.fileSize;
        job.checksum = header.checksum;
        job.times = header.times;
        job.fileAttributes = header.fileAttributes;
        job.segmentBasePath = segmentBasePathOf(first);
        job.outputFolder = folder.file("rebuilt");
        job.splitMode = false;
        job.encrypt = true;
        job.keyText = "large";
        job.setPhase(JobPhase::Armed);
        runJob(*joining, nullptr);
        ASSERT_EQ(job.phase.load(), 200u);
        EXPECT_EQ(job.currentResult(), ResultCode::Finished);
        EXPECT_EQ(job.checksum, stored);
        EXPECT_EQ(job.segmentSizeKB, kSegmentSizeKB);

        const std::string rebuilt = pathIn(folder.file("rebuilt"), "large.img");
        EXPECT_EQ(std::filesystem::file_size(rebuilt), kSourceSize);
        for (const Piece& piece : sourcePieces()) {
            EXPECT_EQ(bytesAt(rebuilt, piece.offset, piece.bytes.size()), piece.bytes)
                << piece.offset;
        }
        // Holes come back as zeros, also where the scrambled bytes of segment 2 lie.
        for (const std::uint64_t at :
             {std::uint64_t{6000}, 3 * kGiB, 4 * kGiB + 5000, kSourceSize - 5000}) {
            EXPECT_EQ(bytesAt(rebuilt, at, 256), std::vector<std::uint8_t>(256, 0)) << at;
        }
    }
    EXPECT_EQ(notices.count(), 0u);
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    RecordProperty("seconds", std::to_string(seconds));
}

}  // namespace
}  // namespace zarn
