#include "recovery/slice_pass.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "recovery/gf16.h"
#include "support/temp_folder.h"

namespace zarn::recovery {
namespace {

constexpr std::uint64_t kSliceSize = 300000;

// Files of lengths around the chunks a pass reads (128 KiB) and the slices, more of them
// than one thread's lanes hold, an empty one and odd tails among them.
const std::size_t kLengths[] = {0,      1,      3,      63,     64,     16383,  16384,
                                16385,  65537,  262143, 262144, 262145, 299999, 300000,
                                300001, 600001, 700000, 5,      1000,   90001,  123457};

class SlicePassTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::uint32_t seed = 3;
        for (std::size_t length : kLengths) {
            contents.push_back(testing::patternBytes(length, seed++));
            PassSource source;
            source.path = temp.file("part" + std::to_string(contents.size()));
            testing::writeBytes(source.path, contents.back());
            source.length = length;
            source.firstColumn = columns;
            columns += static_cast<std::size_t>((length + kSliceSize - 1) / kSliceSize);
            pass.sources.push_back(source);
        }
        pass.sliceSize = kSliceSize;
        // The sum of the slices, and a sum with a factor of its own for every slice.
        pass.factors.assign(2, std::vector<std::uint16_t>(columns, 1));
        for (std::size_t column = 0; column < columns; ++column)
            pass.factors[1][column] = inputSliceConstant(column);
    }

    // Every hash and sum worked out for each file alone, slice by padded slice.
    void expectHashesAndSumsOfEachFile(const PassResult& result) {
        ASSERT_FALSE(result.cancelled);
        ASSERT_EQ(result.hashes.size(), contents.size());
        std::vector<std::vector<std::uint8_t>> sums(2, std::vector<std::uint8_t>(kSliceSize));
        for (std::size_t i = 0; i < contents.size(); ++i) {
            const std::vector<std::uint8_t>& bytes = contents[i];
            const SourceHashes& hashes = result.hashes[i];
            SCOPED_TRACE(bytes.size());
            EXPECT_FALSE(hashes.readFailed);
            EXPECT_EQ(hashes.length, bytes.size());
            EXPECT_EQ(hashes.md5, md5Of(bytes));
            EXPECT_EQ(hashes.md5First16k,
                      md5Of({bytes.data(), std::min<std::size_t>(bytes.size(), 16384)}));
            ASSERT_EQ(hashes.slices.size(), (bytes.size() + kSliceSize - 1) / kSliceSize);
            for (std::size_t s = 0; s < hashes.slices.size(); ++s) {
                std::vector<std::uint8_t> slice(kSliceSize, 0);
                const std::size_t start = s * kSliceSize;
                const std::size_t count = std::min<std::size_t>(kSliceSize, bytes.size() - start);
                std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(start), count,
                            slice.begin());
                EXPECT_EQ(hashes.slices[s].md5, md5Of(slice)) << "slice " << s;
                EXPECT_EQ(hashes.slices[s].crc32, ::crc32(0, slice.data(), kSliceSize))
                    << "slice " << s;
                for (std::size_t t = 0; t < 2; ++t) {
                    multiplyAdd(sums[t], slice, pass.factors[t][pass.sources[i].firstColumn + s]);
                }
            }
        }
        ASSERT_EQ(result.targets.size(), 2u);
        for (std::size_t t = 0; t < 2; ++t) {
            EXPECT_TRUE(std::equal(sums[t].begin(), sums[t].end(), result.targets[t].get()))
                << "sum " << t;
        }
    }

    testing::TempFolder temp;
    std::unique_ptr<Platform> platform = makeSystemPlatform();
    std::vector<std::vector<std::uint8_t>> contents;
    std::size_t columns = 0;
    SlicePass pass;
};

// However many threads read, the files' lanes fill, empty and are shared out at the end:
// each file gets the hashes it has alone.
TEST_F(SlicePassTest, EveryThreadCountGivesTheHashesAndSumsOfEachFile) {
    for (std::size_t threads : {1u, 2u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        pass.threads = threads;
        PassProgress progress;
        expectHashesAndSumsOfEachFile(runSlicePass(*platform, pass, progress));
        EXPECT_EQ(progress.bytesDone.load(), progress.bytesTotal.load());
    }
}

// Files named ready one by one, out of order, while the threads already read the first.
TEST_F(SlicePassTest, FilesReadyOneByOneGiveTheSameAsAllAtOnce) {
    for (std::size_t threads : {1u, 8u}) {
        SCOPED_TRACE(threads);
        pass.threads = threads;
        PassProgress progress;
        BackgroundSlicePass background(*platform, pass, progress);
        for (std::size_t i = contents.size(); i-- > 0;) {
            if (i % 3 != 0) background.sourceReady(i);
        }
        expectHashesAndSumsOfEachFile(background.finish());
    }
}

}  // namespace
}  // namespace zarn::recovery
