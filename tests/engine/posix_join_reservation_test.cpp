#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "engine/segment_format.h"
#include "engine_harness.h"

namespace zarn {
namespace {

using testing::EngineTest;
using testing::fileBytes;

constexpr std::uint32_t kKB = 1024;

// The room a join reserves for the rebuilt file before its writers fill it.
class JoinReservationTest : public EngineTest {
protected:
    // Splits 64 KB into segments of 4 KB and arms their join into "rebuilt".
    void prepareSet() {
        source = makeSource("data.bin", 64 * kKB, 5);
        armSplit(source, 4);
        run();
        ASSERT_EQ(job.phase.load(), 200u);
        notices.clear();
        armJoin(segmentOf("data", 1), folder.file("rebuilt"));
    }

    // The bytes the file system holds for the file, past its end too.
    std::uint64_t allocatedBytes(const std::string& path) const {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) return 0;
        return static_cast<std::uint64_t>(status.st_blocks) * 512;
    }

    std::string rebuiltPath() const { return pathIn(folder.file("rebuilt"), "data.bin"); }
    std::string source;
};

// Room reserved past a file's end stays taken on ext4 once the file is closed: a header
// that claims more than its segments hold must not make the rebuilt file take it.
TEST_F(JoinReservationTest, AHeaderThatClaimsMoreThanTheSegmentsHoldReservesNoMore) {
    for (const unsigned writers : {0u, 4u}) {
        SCOPED_TRACE(writers);
        std::filesystem::remove_all(outputFolder());
        std::filesystem::remove_all(folder.file("rebuilt"));
        prepareSet();
        options.joinThreads = writers;
        job.fileSize += std::uint64_t{64} << 20;
        run();
        EXPECT_EQ(job.currentResult(), ResultCode::ChecksumFailed);
        EXPECT_EQ(fileBytes(rebuiltPath()), fileBytes(source));
        EXPECT_LT(allocatedBytes(rebuiltPath()), std::uint64_t{1} << 20);
    }
}

// A set that holds what it says is reserved whole and rebuilt exactly, by the writers
// and by one move after the other.
TEST_F(JoinReservationTest, ASetThatHoldsWhatItSaysJoinsBackByEitherWay) {
    for (const unsigned writers : {0u, 2u, 4u}) {
        SCOPED_TRACE(writers);
        std::filesystem::remove_all(outputFolder());
        std::filesystem::remove_all(folder.file("rebuilt"));
        prepareSet();
        options.joinThreads = writers;
        run();
        EXPECT_EQ(job.currentResult(), ResultCode::Finished);
        EXPECT_EQ(fileBytes(rebuiltPath()), fileBytes(source));
    }
}

}  // namespace
}  // namespace zarn
