/*
 * Checks read-only views of files opened through the system platform. A file with a known byte
 * pattern is written and opened, ranges of it are mapped, and each view is compared with the same
 * range of the pattern. Ranges that are empty or pass the end must give null instead of a
 * shortened view.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/platform.h"
#include "support/temp_folder.h"

namespace zarn::testing {
namespace {

// Views of the system platform's files: the bytes asked for, wherever they start.
TEST(FileView, ShowsTheBytesAskedForFromAnyOffset) {
    TempFolder temp;
    const std::unique_ptr<Platform> platform = makeSystemPlatform();
    // Past the allocation granularity of Windows views (64 KiB), so that one range starts
    // in the second unit.
    const auto bytes = patternBytes(200'003, 9);
    const std::string path = temp.file("data.bin");
    writeBytes(path, bytes);
    const auto file = platform->openForReading(path, Sharing::OthersMayRead);
    ASSERT_NE(file, nullptr);

    struct Case {
        std::uint64_t offset;
        // The range from 4097 runs to 74,097 and crosses the 65,536 boundary, while 65,537 starts
        // one byte behind it. The last range ends exactly at the end of the file.
        std::size_t count;
    } const cases[] = {{0, 1},         {0, bytes.size()}, {1, 4095},
                       {4097, 70'000}, {65'537, 1000},    {bytes.size() - 3, 3}};
    for (const Case& c : cases) {
        const std::unique_ptr<MappedBytes> view = file->mapForReading(c.offset, c.count);
        ASSERT_NE(view, nullptr) << c.offset;
        ASSERT_EQ(view->bytes().size(), c.count) << c.offset;
        EXPECT_TRUE(std::equal(view->bytes().begin(), view->bytes().end(),
                               bytes.begin() + static_cast<std::ptrdiff_t>(c.offset)))
            << c.offset;
        EXPECT_TRUE(view->intact()) << c.offset;
    }
    // Several views of one file at once.
    const auto first = file->mapForReading(0, 10);
    const auto second = file->mapForReading(100'000, 10);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->bytes()[0], bytes[100'000]);
    EXPECT_EQ(first->bytes()[9], bytes[9]);
}

TEST(FileView, GivesNoneWhereTheRangePassesTheEnd) {
    TempFolder temp;
    const std::unique_ptr<Platform> platform = makeSystemPlatform();
    const std::string path = temp.file("data.bin");
    writeBytes(path, patternBytes(5000, 1));
    const auto file = platform->openForReading(path, Sharing::OthersMayRead);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->mapForReading(0, 5001), nullptr);
    EXPECT_EQ(file->mapForReading(4000, 1001), nullptr);
    EXPECT_EQ(file->mapForReading(6000, 1), nullptr);
    EXPECT_EQ(file->mapForReading(0, 0), nullptr);
    // The sum of offset and count wraps around 64 bits to 89, which would seem to lie inside the
    // 5000 bytes. The range check must therefore not rely on the plain sum.
    EXPECT_EQ(file->mapForReading(~std::uint64_t{0} - 10, 100), nullptr);
    EXPECT_NE(file->mapForReading(4999, 1), nullptr);
}

}  // namespace
}  // namespace zarn::testing
