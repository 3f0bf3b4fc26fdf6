#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/system_platform.h"
#include "support/temp_folder.h"

namespace zarn::testing {
namespace {

// A reservation takes the room and leaves the length: a file read back while it is
// written must still end where its bytes do. Where it is refused (tmpfs, or a file
// system without it) nothing about the file changes.
TEST(FileReserve, TakesTheRoomAndLeavesTheLength) {
    TempFolder temp;
    const std::unique_ptr<Platform> platform = makeSystemPlatform();
    const std::string path = temp.file("reserved.bin");
    const std::unique_ptr<File> file =
        platform->createFile(path, CreateAccess::ReadWrite, kAttributeNormal);
    ASSERT_TRUE(file);
    struct statfs where {};
    ASSERT_EQ(::statfs(temp.file("").c_str(), &where), 0);
    constexpr std::uint64_t kLength = std::uint64_t{4} << 20;
    const bool reserved = file->reserve(kLength);
    if (where.f_type == TMPFS_MAGIC) {
        EXPECT_FALSE(reserved);
    }
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_size, 0);
    EXPECT_EQ(file->length(), 0u);
    if (reserved) {
        EXPECT_GE(static_cast<std::uint64_t>(status.st_blocks) * 512, kLength);
    }

    // The writes then fill it as they would any file.
    const std::vector<std::uint8_t> bytes(1000, 7);
    EXPECT_EQ(file->writeAt(5000, bytes), bytes.size());
    EXPECT_EQ(file->length(), 6000u);
    EXPECT_FALSE(file->reserve(0));
}

}  // namespace
}  // namespace zarn::testing
