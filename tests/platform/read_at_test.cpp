/*
 * Checks that readAt takes its bytes from a given place without moving the position that
 * writeFrom, readInto and seekTo share. The calls are first mixed on one thread, then tried on a
 * file opened only for writing, and finally a reader thread follows a writer on the same File
 * object. Those two threads agree through an atomic count of bytes, raised after a write has
 * returned.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "support/temp_folder.h"

namespace zarn::testing {
namespace {

// The system platform's files read at a position while the same file is written on.
class ReadAtTest : public ::testing::Test {
protected:
    std::unique_ptr<File> create(CreateAccess access) {
        return platform->createFile(temp.file("data.bin"), access, kAttributeNormal);
    }

    TempFolder temp;
    std::unique_ptr<Platform> platform = makeSystemPlatform();
};

TEST_F(ReadAtTest, ReadsWhereAskedAndLeavesThePositionAlone) {
    const auto bytes = patternBytes(10'000, 3);
    auto file = create(CreateAccess::ReadWrite);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->writeFrom(std::span(bytes).first(6000)), 6000u);

    std::array<std::uint8_t, 100> piece{};
    ASSERT_EQ(file->readAt(1234, piece), piece.size());
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), bytes.begin() + 1234));
    // The next write lands where the last one ended.
    ASSERT_EQ(file->writeFrom(std::span(bytes).subspan(6000)), 4000u);
    // 100 bytes from 9950 would pass the end at 10,000, so 50 come back. A start beyond the end
    // gives 0.
    EXPECT_EQ(file->readAt(9950, piece), 50u) << "a read stops at the end of the file";
    EXPECT_EQ(file->readAt(20'000, piece), 0u);

    // The position is put in the middle, then readAt takes 100 bytes from the start. If it moved
    // the position, readInto would continue at 100 instead of 500.
    ASSERT_TRUE(file->seekTo(500));
    ASSERT_EQ(file->readAt(0, piece), piece.size());
    std::array<std::uint8_t, 10> next{};
    ASSERT_EQ(file->readInto(next), next.size());
    EXPECT_TRUE(std::equal(next.begin(), next.end(), bytes.begin() + 500));

    std::vector<std::uint8_t> all(bytes.size());
    EXPECT_EQ(file->readAt(0, all), all.size());
    EXPECT_EQ(all, bytes);
}

TEST_F(ReadAtTest, AFileOpenedOnlyForWritingReadsNothing) {
    auto file = create(CreateAccess::Write);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->writeFrom(patternBytes(100, 1)), 100u);
    std::array<std::uint8_t, 10> piece{};
    EXPECT_EQ(file->readAt(0, piece), 0u);
}

// One thread writes piece after piece while another reads back each piece as soon as it
// is down: every read finds the bytes written, and no write is moved by the reads.
TEST_F(ReadAtTest, ReadsBackWhatAnotherThreadHasWrittenWithoutDisturbingIt) {
    // Not a multiple of 4096, so the pieces drift across page boundaries instead of lining up with
    // them.
    constexpr std::size_t kPiece = 4099;
    constexpr std::size_t kPieces = 600;
    const auto bytes = patternBytes(kPiece * kPieces, 8);
    auto file = create(CreateAccess::ReadWrite);
    ASSERT_NE(file, nullptr);

    std::atomic<std::size_t> written{0};
    std::atomic<bool> mismatch{false};
    std::thread reader([&] {
        std::vector<std::uint8_t> piece(kPiece);
        std::size_t checked = 0;
        while (checked < bytes.size()) {
            // Both counts move in steps of kPiece, so once checked is below written, the whole
            // piece at checked is down and a short read is a real failure.
            if (checked >= written.load()) {
                std::this_thread::yield();
                continue;
            }
            if (file->readAt(checked, piece) != kPiece ||
                !std::equal(piece.begin(), piece.end(), bytes.begin() + checked)) {
                // The thread only sets a flag and leaves; the main thread asserts on it after the
                // join.
                mismatch = true;
                return;
            }
            checked += kPiece;
        }
    });
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
        ASSERT_EQ(file->writeFrom(std::span(bytes).subspan(at, kPiece)), kPiece);
        // Stored only after writeFrom has returned, since the reader takes it as leave to read up
        // to here.
        written = at + kPiece;
    }
    reader.join();
    EXPECT_FALSE(mismatch);
    std::vector<std::uint8_t> all(bytes.size());
    // The writes left the position at the end, so it goes back to the start for one sequential
    // read of everything.
    ASSERT_TRUE(file->seekTo(0));
    EXPECT_EQ(file->readInto(all), all.size());
    EXPECT_EQ(all, bytes);
}

}  // namespace
}  // namespace zarn::testing
