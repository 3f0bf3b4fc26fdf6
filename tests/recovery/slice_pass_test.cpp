#include "recovery/slice_pass.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform_recovery_files.h"
#include "platform/platform.h"
#include "recovery/gf16.h"
#include "recovery/lane_feed.h"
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
        for (std::size_t i = 0; i < contents.size(); ++i)
            expectHashesOfFile(i, result.hashes[i]);
        ASSERT_EQ(result.targets.size(), 2u);
        for (std::size_t t = 0; t < 2; ++t) {
            const std::vector<std::uint8_t> sum = expectedSum(t);
            EXPECT_TRUE(std::equal(sum.begin(), sum.end(), result.targets[t].get())) << "sum " << t;
        }
    }

    void expectHashesOfFile(std::size_t i, const SourceHashes& hashes) {
        const std::vector<std::uint8_t>& bytes = contents[i];
        SCOPED_TRACE(bytes.size());
        EXPECT_FALSE(hashes.readFailed);
        EXPECT_EQ(hashes.length, bytes.size());
        EXPECT_EQ(hashes.md5, md5Of(bytes));
        EXPECT_EQ(hashes.md5First16k,
                  md5Of({bytes.data(), std::min<std::size_t>(bytes.size(), 16384)}));
        ASSERT_EQ(hashes.slices.size(), (bytes.size() + kSliceSize - 1) / kSliceSize);
        for (std::size_t s = 0; s < hashes.slices.size(); ++s) {
            const std::vector<std::uint8_t> slice = paddedSlice(i, s);
            EXPECT_EQ(hashes.slices[s].md5, md5Of(slice)) << "slice " << s;
            EXPECT_EQ(hashes.slices[s].crc32, ::crc32(0, slice.data(), kSliceSize))
                << "slice " << s;
        }
    }

    [[nodiscard]] std::vector<std::uint8_t> paddedSlice(std::size_t file, std::size_t s) const {
        const std::vector<std::uint8_t>& bytes = contents[file];
        std::vector<std::uint8_t> slice(kSliceSize, 0);
        const std::size_t start = s * kSliceSize;
        const std::size_t count = std::min<std::size_t>(kSliceSize, bytes.size() - start);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(start), count, slice.begin());
        return slice;
    }

    // Row t of the factor table times every slice of every file, added up.
    [[nodiscard]] std::vector<std::uint8_t> expectedSum(std::size_t t) const {
        std::vector<std::uint8_t> sum(kSliceSize);
        for (std::size_t i = 0; i < contents.size(); ++i) {
            const std::size_t slices = (contents[i].size() + kSliceSize - 1) / kSliceSize;
            for (std::size_t s = 0; s < slices; ++s)
                multiplyAdd(sum, paddedSlice(i, s),
                            pass.factors[t][pass.sources[i].firstColumn + s]);
        }
        return sum;
    }

    testing::TempFolder temp;
    std::unique_ptr<Platform> platform = makeSystemPlatform();
    PlatformRecoveryFiles files{*platform};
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
        expectHashesAndSumsOfEachFile(runSlicePass(files, pass, progress));
        EXPECT_EQ(progress.bytesDone.load(), progress.bytesTotal.load());
    }
}

// Files named ready one by one, out of order, while the threads already read the first.
TEST_F(SlicePassTest, FilesReadyOneByOneGiveTheSameAsAllAtOnce) {
    for (std::size_t threads : {1u, 8u}) {
        SCOPED_TRACE(threads);
        pass.threads = threads;
        PassProgress progress;
        BackgroundSlicePass background(files, pass, progress);
        for (std::size_t i = contents.size(); i-- > 0;) {
            if (i % 3 != 0) background.sourceReady(i);
        }
        expectHashesAndSumsOfEachFile(background.finish());
    }
}

// Writers that feed the files they write side by side, in chunks of every size, some of
// them past the end of a slice, while a pass reads the others and adds them into the same
// sum: every file fed gets the hashes it has alone, and the sum is that of all the files.
// A file given a byte too many, or ended before its last byte, is not taken as fed, and
// the feed says so.
TEST_F(SlicePassTest, FilesFedSideBySideGetTheHashesTheyHaveAlone) {
    const std::size_t kChunks[] = {1, 7, 4096, 65539, 131072, 300001, 64};
    pass.factors.resize(1);  // the sum alone, as one recovery slice has it
    auto sums = std::make_shared<SliceSums>();
    ASSERT_TRUE(sums->allocate(kSliceSize, 1));
    pass.sums = sums;
    pass.threads = 2;
    PassProgress progress;
    BackgroundSlicePass background(files, pass, progress);
    LaneFeed feed(kSliceSize, contents.size() + 2, sums, progress);

    std::vector<std::vector<std::size_t>> writers(3);
    for (std::size_t i = 0; i < contents.size(); ++i) {
        if (i % 4 == 1 || !feed.begin(i, contents[i].size())) {
            background.sourceReady(i);
        } else {
            writers[i % writers.size()].push_back(i);
        }
    }
    EXPECT_FALSE(feed.begin(writers[0].front(), 1)) << "a file is begun once";
    EXPECT_FALSE(feed.begin(contents.size() + 2, 1)) << "out of range";
    const std::vector<std::uint8_t> extra = testing::patternBytes(5000, 99);
    const std::size_t spoiled = contents.size();
    const std::size_t unfinished = contents.size() + 1;
    ASSERT_TRUE(feed.begin(spoiled, extra.size() - 1));
    ASSERT_TRUE(feed.begin(unfinished, extra.size() + 1));

    const auto write = [&](const std::vector<std::size_t>& files) {
        std::vector<std::size_t> done(files.size(), 0);
        std::vector<LaneFeed::Chunk> chunks;
        for (std::size_t round = 0;; ++round) {
            chunks.clear();
            for (std::size_t f = 0; f < files.size(); ++f) {
                const std::vector<std::uint8_t>& bytes = contents[files[f]];
                const std::size_t take =
                    std::min(kChunks[(round + f) % std::size(kChunks)], bytes.size() - done[f]);
                if (take == 0) continue;
                chunks.push_back({files[f], {bytes.data() + done[f], take}});
                done[f] += take;
            }
            if (chunks.empty()) break;
            feed.hashTogether(chunks);
        }
        for (std::size_t file : files)
            feed.end(file, true);
    };
    std::vector<std::thread> threads;
    for (const std::vector<std::size_t>& files : writers)
        threads.emplace_back(write, std::cref(files));
    const LaneFeed::Chunk spoiling{spoiled, extra};
    const LaneFeed::Chunk partly{unfinished, extra};
    feed.hashTogether({&spoiling, 1});
    feed.hashTogether({&partly, 1});
    feed.end(spoiled, true);
    feed.end(unfinished, true);
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < contents.size(); ++i) {
        if (feed.fedWhole(i)) background.sourceSkipped(i);
    }
    PassResult result = background.finish();
    ASSERT_FALSE(result.cancelled);
    EXPECT_TRUE(result.targets.empty()) << "the pass added into the shared sum";

    std::size_t fed = 0;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        SCOPED_TRACE(i);
        if (feed.fedWhole(i)) {
            ++fed;
            expectHashesOfFile(i, feed.takeHashes(i));
        } else {
            expectHashesOfFile(i, result.hashes[i]);
        }
    }
    EXPECT_EQ(fed, contents.size() - 1 - contents.size() / 4);
    EXPECT_FALSE(feed.fedWhole(spoiled));
    EXPECT_FALSE(feed.fedWhole(unfinished));
    EXPECT_FALSE(feed.everyBegunFileWhole());
    // What the unfinished file was given is in the sum too: volumes of such a set are not
    // written. The spoiling chunk was refused whole.
    std::vector<std::uint8_t> sum = expectedSum(0);
    for (std::size_t at = 0; at < extra.size(); ++at)
        sum[at] ^= extra[at];
    EXPECT_TRUE(std::equal(sum.begin(), sum.end(), sums->take()[0].get()));
}

}  // namespace
}  // namespace zarn::recovery
