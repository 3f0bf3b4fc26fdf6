/*
 * Feeds a fixed mount table, held as a string, to mountGivesHugePages and checks its yes or no for
 * one device at a time. No real mount is consulted, so the result does not depend on the machine
 * running the test.
 */
#include "platform/posix/huge_pages.h"

#include <gtest/gtest.h>

namespace zarn::posix {
namespace {

// Lines as the kernel writes them: the device is the third field, the file system's
// type, source and superblock options follow the lone "-", after any optional fields.
constexpr std::string_view kMountinfo =
    "22 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
    "36 22 0:33 / /dev/shm rw,nosuid,nodev shared:5 - tmpfs tmpfs rw,size=24678060k\n"
    "40 22 0:40 / /big rw,relatime shared:9 master:2 - tmpfs none rw,size=6G,huge=always\n"
    "41 22 0:41 / /within rw,relatime - tmpfs none rw,huge=within_size,inode64\n"
    "42 22 0:42 / /advised rw,relatime - tmpfs none rw,huge=advise\n"
    "43 22 0:43 / /named\\040huge=always rw - tmpfs none rw,size=1G\n"
    "44 22 0:44 / /fuse rw - fuse.huge none rw,huge=always\n"
    "45 22 0:45 / /last - tmpfs none rw,huge=always";

TEST(HugePagesTest, TheMountOfTheDeviceSaysWhetherItGivesHugePages) {
    struct Case {
        const char* what;
        // Picks the table line: each minor there occurs once, and 99 occurs nowhere.
        unsigned minor;
        bool huge;
    } const cases[] = {
        {"a disk", 0, false},
        {"tmpfs without the option", 33, false},
        {"huge=always, after optional fields", 40, true},
        {"huge=within_size among other options", 41, true},
        {"huge=advise gives them only when asked", 42, false},
        {"a mount point that only looks like the option", 43, false},
        {"another file system with the same option", 44, false},
        {"the last line without its newline", 45, true},
        {"a device not listed", 99, false},
    };
    for (const Case& c : cases) {
        // Only the disk's line, 254:0, has a major other than 0, so minor 0 asks for 254:0 and
        // minor 40 for 0:40.
        const unsigned major = c.minor == 0 ? 254 : 0;
        EXPECT_EQ(mountGivesHugePages(kMountinfo, major, c.minor), c.huge) << c.what;
    }
    EXPECT_FALSE(mountGivesHugePages("", 0, 33));
    // The device field matches here, but the text ends before the lone "-", so there is no type or
    // option to read.
    EXPECT_FALSE(mountGivesHugePages("36 22 0:33", 0, 33)) << "a line cut short";
}

}  // namespace
}  // namespace zarn::posix
