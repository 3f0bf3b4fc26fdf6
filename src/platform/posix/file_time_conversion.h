#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace zarn::posix {

// A moment as the system clock keeps it: seconds since 1970-01-01 UTC (negative before)
// and the nanoseconds into that second.
struct UnixTime {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    friend bool operator==(const UnixTime&, const UnixTime&) = default;
};

// Exact to 100 ns. Moments before 1601 or past the FileTime range give 0, the value a
// FileTime uses for "no time".
[[nodiscard]] FileTime fileTimeFromUnix(UnixTime time);
// Exact for every FileTime; the nanoseconds are a multiple of 100.
[[nodiscard]] UnixTime unixFromFileTime(FileTime time);

}  // namespace zarn::posix
