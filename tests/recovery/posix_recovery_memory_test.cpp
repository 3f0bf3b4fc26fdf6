#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "engine/platform_recovery_files.h"
#include "platform/platform.h"
#include "recovery/md5.h"
#include "recovery/recovery_set.h"
#include "support/crafted_packets.h"
#include "support/temp_folder.h"

namespace zarn::recovery {
namespace {

// The peak of the process's resident memory, in KiB (VmHWM).
long peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// A sparse recovery file of eight intact packets of 64 MiB each, of a type no reader knows,
// and the set's description after them. Before, each was read whole into memory (516 MiB
// resident for a 512 MB file; a larger one under an address-space limit ended in an
// uncaught std::bad_alloc).
TEST(RecoveryMemoryTest, PacketsOfUnknownTypesAreNotHeld) {
    testing::TempFolder temp;
    const std::string path = temp.file("set.vol00+01.par2");
    constexpr std::uint64_t kPacket = std::uint64_t{64} << 20;
    {
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(file, 0);
        const Md5Digest setId{{7}};
        const PacketType type = testing::unknownPacketType();
        Md5 md5;
        md5.update(setId);
        md5.update(type);
        md5.updateZeros(kPacket - kPacketHeaderSize);
        const Md5Digest digest = md5.finish();
        std::vector<std::uint8_t> header(kPacketMagic.begin(), kPacketMagic.end());
        appendLittle64(header, kPacket);
        header.insert(header.end(), digest.begin(), digest.end());
        header.insert(header.end(), setId.begin(), setId.end());
        header.insert(header.end(), type.begin(), type.end());
        for (int i = 0; i < 8; ++i) {
            ASSERT_EQ(::pwrite(file, header.data(), header.size(),
                               static_cast<off_t>(static_cast<std::uint64_t>(i) * kPacket)),
                      static_cast<ssize_t>(header.size()));
        }
        testing::CraftedSet set(4096);
        set.add(testing::describe("set.0001.zrn", testing::patternBytes(5000, 3), 4096));
        const std::vector<std::uint8_t> tail = set.bytes();
        ASSERT_EQ(::pwrite(file, tail.data(), tail.size(), static_cast<off_t>(8 * kPacket)),
                  static_cast<ssize_t>(tail.size()));
        ::close(file);
    }
    EXPECT_EXIT(
        {
            std::unique_ptr<Platform> platform = makeSystemPlatform();
            // The peak starts from what the process holds now.
            std::ofstream("/proc/self/clear_refs") << "5";
            const long before = peakResidentKiB();
            PlatformRecoveryFiles files(*platform);
            const RecoverySet set = readRecoverySet(files, {path});
            const long grown = peakResidentKiB() - before;
            std::exit(set.complete && set.files.size() == 1 && before > 0 && grown < 16 * 1024 ? 0
                                                                                               : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zarn::recovery
