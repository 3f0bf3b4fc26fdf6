#include "recovery/packet_scanner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "engine/platform_recovery_files.h"
#include "platform/platform.h"
#include "recovery/recovery_set.h"
#include "support/crafted_packets.h"
#include "support/failing_platform.h"
#include "support/temp_folder.h"

namespace zarn::recovery {
namespace {

class PacketScannerTest : public ::testing::Test {
protected:
    RecoverySet read(const std::vector<std::uint8_t>& bytes) {
        testing::writeBytes(temp.file("set.par2"), bytes);
        return readRecoverySet(files, {temp.file("set.par2")});
    }

    std::vector<std::uint8_t> description() const {
        testing::CraftedSet set(4096);
        set.add(testing::describe("set.0001.zrn", testing::patternBytes(5000, 3), 4096));
        return set.bytes();
    }

    testing::TempFolder temp;
    std::unique_ptr<Platform> platform = makeSystemPlatform();
    PlatformRecoveryFiles files{*platform};
};

// Before, each candidate was hashed to its claimed end and the search began again a byte
// on: 1 MB took 10 s, 4 MB 160 s.
TEST_F(PacketScannerTest, HeadersEverySixtyFourBytesClaimingTheRestCostAPassOrTwo) {
    for (const std::size_t size : {std::size_t{1} << 20, std::size_t{4} << 20}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> bytes(size, 0);
        for (std::size_t at = 0; at + kPacketHeaderSize <= size; at += kPacketHeaderSize) {
            std::copy(kPacketMagic.begin(), kPacketMagic.end(), bytes.begin() + at);
            std::vector<std::uint8_t> length;
            appendLittle64(length, size - at);
            std::copy(length.begin(), length.end(), bytes.begin() + at + 8);
            const PacketType& type = at % 128 == 0 ? recoverySlicePacketType() : mainPacketType();
            std::copy(type.begin(), type.end(), bytes.begin() + at + 48);
        }
        const auto start = std::chrono::steady_clock::now();
        const RecoverySet set = read(bytes);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Linear work is a few milliseconds here; the bound leaves room for the sanitizers
        // on a loaded machine (1 s failed there once) and still catches the old 10 s.
        EXPECT_LT(seconds, 5.0);
        EXPECT_EQ(set.damagedFiles.size(), 1u);
        EXPECT_FALSE(set.complete);
    }
}

// A packet of a type no reader knows is not read, and its length, which nothing checks
// unread, hides nothing: the set's own packets inside what it claims are found. Before,
// such a packet was read whole and the scan went on past its end.
TEST_F(PacketScannerTest, AnUnknownPacketIsPassedOverAndHidesNothing) {
    const std::vector<std::uint8_t> inner = description();
    std::vector<std::uint8_t> body(inner.begin(), inner.end());
    body.resize(body.size() + 4096, 0);
    std::vector<std::uint8_t> bytes =
        testing::craftedPacket(Md5Digest{{1}}, testing::unknownPacketType(), body);
    const RecoverySet set = read(bytes);
    EXPECT_TRUE(set.complete);
    ASSERT_EQ(set.files.size(), 1u);
    EXPECT_EQ(set.files[0].name, "set.0001.zrn");
    EXPECT_TRUE(set.damagedFiles.empty());
}

// A damaged packet costs only itself: the packets after it are found, and the file is
// reported damaged.
TEST_F(PacketScannerTest, ThePacketsAfterADamagedOneAreFound) {
    std::vector<std::uint8_t> bytes = description();
    std::vector<std::uint8_t> copy = bytes;
    bytes[70] ^= 1;  // in the Main packet's body
    bytes.insert(bytes.end(), copy.begin(), copy.end());
    const RecoverySet set = read(bytes);
    EXPECT_TRUE(set.complete);
    EXPECT_EQ(set.damagedFiles.size(), 1u);
}

// Each of the reader's buffers, for the first file of a set or a later one, comes from
// the recovery module's port; when any of them cannot be had the reader says so and
// gives nothing of the set, without an exception, and a later read gets them again.
TEST(PacketScannerMemoryTest, AnyBufferThatCannotBeHadIsOutOfMemory) {
    testing::TempFolder temp;
    testing::FailingPlatform failing;
    PlatformRecoveryFiles files{failing};
    const std::vector<std::string> paths{temp.file("set.par2"), temp.file("set.vol0+1.par2")};
    testing::CraftedSet crafted(4096);
    crafted.add(testing::describe("set.0001.zrn", testing::patternBytes(5000, 3), 4096));
    for (const std::string& path : paths)
        testing::writeBytes(path, crafted.bytes());

    // Three buffers for each file: the search window, the stream and the held body.
    for (unsigned failingCall = 0; failingCall < 6; ++failingCall) {
        SCOPED_TRACE(failingCall);
        failing.clearFaults();
        failing.fail(testing::Operation::Allocate, {.afterCalls = failingCall});
        const unsigned injected = failing.injected(testing::Operation::Allocate);
        const RecoverySet set = readRecoverySet(files, paths);
        EXPECT_EQ(failing.injected(testing::Operation::Allocate) - injected, 1u);
        EXPECT_TRUE(set.outOfMemory);
        EXPECT_FALSE(set.complete);
        EXPECT_TRUE(set.files.empty());
    }
    failing.clearFaults();
    const unsigned before = failing.calls(testing::Operation::Allocate);
    const RecoverySet set = readRecoverySet(files, paths);
    EXPECT_EQ(failing.calls(testing::Operation::Allocate) - before, 6u);
    EXPECT_FALSE(set.outOfMemory);
    EXPECT_TRUE(set.complete);
    EXPECT_EQ(failing.openFiles(), 0);
}

}  // namespace
}  // namespace zarn::recovery
