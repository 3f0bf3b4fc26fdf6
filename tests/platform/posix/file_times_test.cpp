/*
 * Checks the arithmetic between Unix time and file time, then the times a real file gets from the
 * platform. File times count 100-nanosecond ticks from the start of 1601, 11'644'473'600 seconds
 * before 1970. The conversion tests are pure calls on fixed values; the fixture works on disk in a
 * temporary folder and uses the same conversion for its lower bound.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/posix/file_time_conversion.h"
#include "support/temp_folder.h"

namespace zarn::testing {
namespace {

using posix::fileTimeFromUnix;
using posix::unixFromFileTime;
using posix::UnixTime;

TEST(FileTimeConversion, KnownMomentsConvertBothWays) {
    struct Case {
        const char* name;
        UnixTime unix;
        FileTime fileTime;
    };
    // Nanoseconds count forward from the second even before 1970: {-1, 999'999'900} is 100 ns
    // short of the epoch, so one tick below 116'444'736'000'000'000.
    const Case cases[] = {
        {"1970 epoch", {0, 0}, 116'444'736'000'000'000},
        {"1601 epoch", {-11'644'473'600, 0}, 0},
        {"first tick", {-11'644'473'600, 100}, 1},
        {"before 1970", {-1, 999'999'900}, 116'444'735'999'999'999},
        {"2024 with ticks", {1'700'000'000, 123'456'700}, 133'444'736'001'234'567},
        {"past 2038", {4'102'444'800, 0}, 157'469'184'000'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fileTimeFromUnix(c.unix), c.fileTime);
        EXPECT_EQ(unixFromFileTime(c.fileTime), c.unix);
    }
}

TEST(FileTimeConversion, NanosecondsBelowATickAreDropped) {
    EXPECT_EQ(fileTimeFromUnix({0, 199}), 116'444'736'000'000'001u);
}

TEST(FileTimeConversion, MomentsOutsideTheRangeGiveNoTime) {
    EXPECT_EQ(fileTimeFromUnix({-11'644'473'601, 0}), 0u);
    EXPECT_EQ(fileTimeFromUnix({std::numeric_limits<std::int64_t>::max(), 0}), 0u);
    // A nanosecond part of a full second is refused, not carried into the seconds.
    EXPECT_EQ(fileTimeFromUnix({0, 1'000'000'000}), 0u);
}

TEST(FileTimeConversion, EveryFileTimeSurvivesTheRoundTrip) {
    // The last value has all 64 bits set, so a signed tick count on the way would break it.
    for (FileTime time : {FileTime{1}, FileTime{133'444'736'001'234'567},
                          FileTime{0x7FFF'FFFF'FFFF'FFFF}, ~FileTime{0}}) {
        SCOPED_TRACE(time);
        EXPECT_EQ(fileTimeFromUnix(unixFromFileTime(time)), time);
    }
}

class PosixFileTimes : public ::testing::Test {
protected:
    // Returns the file still open, or null after a recorded failure, so callers must check before
    // using it.
    std::unique_ptr<File> create(const std::string& name) {
        auto file = platform->createFile(temp.file(name), CreateAccess::Write, kAttributeNormal);
        EXPECT_NE(file, nullptr);
        if (file) {
            EXPECT_EQ(file->writeFrom(std::vector<std::uint8_t>{1, 2, 3}), 3u);
        }
        return file;
    }
    FileTimes reread(const std::string& name) {
        auto file = platform->openForReading(temp.file(name), Sharing::OthersMayRead);
        EXPECT_NE(file, nullptr);
        return file ? file->times() : FileTimes{};
    }

    TempFolder temp;
    std::unique_ptr<Platform> platform = makeSystemPlatform();
};

// A fresh file's times are "now", and the creation time is always a real date: the
// file system's own, or the last-write time where it keeps none.
TEST_F(PosixFileTimes, FreshFileHasPresentTimesAndACreationTime) {
    // The five seconds leave room for a file system clock that runs slightly behind or rounds
    // down.
    const FileTime before = fileTimeFromUnix({std::time(nullptr) - 5, 0});
    auto file = create("a.bin");
    ASSERT_NE(file, nullptr);
    const FileTimes times = file->times();
    EXPECT_GE(times.lastWrite, before);
    EXPECT_GE(times.lastAccess, before);
    EXPECT_GE(times.creation, before);
    EXPECT_LE(times.creation, times.lastWrite);
}

}  // namespace
}  // namespace zarn::testing
