/*
 * Converts between Unix seconds with nanoseconds and FileTime counts of 100 ns by shifting across
 * the gap between the two epochs. Toward FileTime, the range checks come before the arithmetic
 * they guard, so nothing wraps and an input out of range ends as 0.
 */
#include "platform/posix/file_time_conversion.h"

#include <limits>

namespace zarn::posix {

namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kEpochGapSeconds = 11'644'473'600;

}  // namespace

FileTime fileTimeFromUnix(UnixTime time) {
    if (time.nanoseconds >= 1'000'000'000u) return 0;
    if (time.seconds < -kEpochGapSeconds) return 0;
    if (time.seconds > std::numeric_limits<std::int64_t>::max() - kEpochGapSeconds) return 0;
    const auto secondsSince1601 = static_cast<std::uint64_t>(time.seconds + kEpochGapSeconds);
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
    if (secondsSince1601 > kLargest / kTicksPerSecond) return 0;
    const std::uint64_t whole = secondsSince1601 * kTicksPerSecond;
    // Division drops what is below 100 ns: 199 ns counts as 1 tick.
    const std::uint64_t ticks = time.nanoseconds / 100;
    if (kLargest - whole < ticks) return 0;
    return whole + ticks;
}

UnixTime unixFromFileTime(FileTime time) {
    const auto wholeSeconds = static_cast<std::int64_t>(time / kTicksPerSecond);
    const auto ticks = static_cast<std::uint32_t>(time % kTicksPerSecond);
    // At most 9,999,999 ticks remain, giving 999,999,900 ns, which fits 32 bits.
    return UnixTime{wholeSeconds - kEpochGapSeconds, ticks * 100};
}

}  // namespace zarn::posix
