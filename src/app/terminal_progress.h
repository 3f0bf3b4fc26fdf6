#pragma once

#include <cstdint>
#include <string>

namespace zarn {

// What the progress line of a batch run shows at one moment.
struct ProgressReading {
    std::uint32_t phase = 0;         // the job's phase value
    std::uint32_t segment = 0;       // the segment being moved, 0 before the first
    std::uint32_t segmentCount = 0;  // segments in the job
    std::uint64_t bytesMoved = 0;    // by the job so far
    std::uint64_t elapsedMilliseconds = 0;
};

// The percentage done that a phase value stands for: 0 before the data moves, the
// progress value's share while it moves, 100 at the end.
[[nodiscard]] std::uint32_t percentDone(std::uint32_t phase);

// A byte rate as a short text: "512 B/s", "12.4 KB/s", "3.0 MB/s", "1.2 GB/s" (units of
// 1024, as the program's sizes are).
[[nodiscard]] std::string rateText(std::uint64_t bytes, std::uint64_t milliseconds);

// " 45%  segment 3 of 7  12.4 MB/s"
[[nodiscard]] std::string progressLineText(const ProgressReading& reading);

}  // namespace zarn
