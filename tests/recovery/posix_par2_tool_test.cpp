// Against the common PAR2 tool (Debian's par2, which the test scripts install): it accepts
// and repairs with what Zarn writes, Zarn repairs with what it writes, and both write the
// same packets.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "recovery/packets.h"
#include "recovery_fixture.h"

namespace zarn::recovery {
namespace {

// Runs the par2 command in the fixture's temp folder, so that both programs work on the same
// segment files and the same set.par2.
class Par2ToolTest : public RecoveryFixture {
protected:
    // A skip raised in SetUp keeps the test body from running, so a machine without the tool
    // reports these tests as skipped, not failed.
    void SetUp() override {
        if (std::system("command -v par2 >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "par2 is not installed";
        }
    }

    // Runs the tool inside the test folder, so file arguments can be bare names. Gives its exit
    // code, or -1 when the shell did not end normally, which matches neither an expected 0 nor any
    // real exit code.
    int par2(const std::string& arguments) {
        const std::string command =
            "cd '" + folder() + "' && par2 " + arguments + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Each name is quoted and has a space before it, so the list can be appended straight to the
    // options.
    std::string fileList() const {
        std::string list;
        for (const std::string& name : names)
            list += " '" + name + "'";
        return list;
    }

    // Every packet of the recovery files in the folder but the Creator, which names the
    // program that wrote it.
    std::set<std::vector<std::uint8_t>> packetsIn(const std::vector<std::string>& files) {
        // A set drops order and repeats: a packet copied into several recovery files counts once,
        // and the layout of the files does not matter to the comparison.
        std::set<std::vector<std::uint8_t>> packets;
        for (const std::string& name : files) {
            const std::vector<std::uint8_t> bytes = testing::readBytes(path(name));
            std::size_t at = 0;
            // Walks from header to header, with the length at offset 8 and the type at offset 48.
            // The length counts the header too, so a packet of 132 bytes at 0 puts the next one at
            // 132. This relies on undamaged files whose packets lie back to back.
            while (at + kPacketHeaderSize <= bytes.size()) {
                const std::uint64_t length = readLittle64(bytes.data() + at + 8);
                PacketType type;
                std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + 48), 16, type.begin());
                if (type != creatorPacketType()) {
                    packets.emplace(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
                }
                at += static_cast<std::size_t>(length);
            }
        }
        return packets;
    }

    std::vector<std::string> recoveryFiles() const {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
            const std::string name = entry.path().filename().string();
            // The size check leaves out a file called just ".par2", which has no base name.
            if (name.size() > 5 && name.ends_with(".par2")) files.push_back(name);
        }
        return files;
    }

    void removeRecoveryFiles() {
        for (const std::string& name : recoveryFiles())
            std::filesystem::remove(path(name));
    }
};

// Every file fits in one slice of 65536 bytes, so one file deleted and one corrupted are two lost
// slices, exactly what the two volumes can restore.
TEST_F(Par2ToolTest, AcceptsZarnVolumesAndRepairsFromThem) {
    makeFiles({65536, 65536, 65536, 20001});
    ASSERT_EQ(writeVolumes(65536, 2), VolumeResult::Written);
    EXPECT_EQ(par2("verify -q -q set.par2"), 0);
    std::filesystem::remove(path(names[1]));
    corrupt(names[3], 5);
    EXPECT_NE(par2("verify -q -q set.par2"), 0);
    EXPECT_EQ(par2("repair -q -q set.par2"), 0);
    expectFilesAsWritten();
}

TEST_F(Par2ToolTest, ZarnRepairsWithVolumesThatPar2Made) {
    makeFiles({30000, 30000, 30000, 123});
    ASSERT_EQ(par2("create -q -q -s30000 -c2 -n2 -u set.par2" + fileList()), 0);
    std::filesystem::remove(path(names[0]));
    // Offset 29999 is the last byte of a 30000-byte file. With the deleted file that makes two
    // lost slices against the two that -c2 asked for.
    corrupt(names[2], 29999);
    EXPECT_EQ(repairSet(), RepairResult::Repaired);
    expectFilesAsWritten();
}

// The format makes every packet but the Creator a function of the files and the slice
// size, so two writers must agree on every byte.
TEST_F(Par2ToolTest, WritesThePacketsPar2Writes) {
    // Only the last case cuts files into several slices: 50000 / 12500 gives 4 for each large
    // file, and the 3-byte file takes one padded slice.
    const struct {
        std::vector<std::size_t> lengths;
        std::uint64_t sliceSize;
        std::uint32_t recoverySlices;
    } cases[] = {
        {{20000, 20000, 777}, 20000, 1},
        {{20000, 20000, 20000, 20000, 9999}, 20000, 3},
        {{50000, 50000, 3}, 12500, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recoverySlices);
        std::filesystem::remove_all(temp.path());
        std::filesystem::create_directories(temp.path());
        makeFiles(c.lengths);
        const std::string slice = std::to_string(c.sliceSize);
        const std::string count = std::to_string(c.recoverySlices);
        // The same count for -c and -n gives one recovery slice per file, as writeVolumes does
        // with its default of one slice per volume.
        ASSERT_EQ(par2("create -q -q -s" + slice + " -c" + count + " -n" + count + " -u set.par2" +
                       fileList()),
                  0);
        const auto theirs = packetsIn(recoveryFiles());
        // The tool's files must go before Zarn writes its own, or the second listing would pick up
        // both and the comparison would prove nothing.
        removeRecoveryFiles();
        ASSERT_EQ(writeVolumes(c.sliceSize, c.recoverySlices), VolumeResult::Written);
        const auto ours = packetsIn(recoveryFiles());
        // The sizes are compared first because a failure then shows both counts, while the check
        // below only says that the sets differ.
        EXPECT_EQ(ours.size(), theirs.size());
        EXPECT_TRUE(ours == theirs);
    }
}

}  // namespace
}  // namespace zarn::recovery
