#pragma once

#include <cstdint>
#include <string>

#include "engine/job_progress.h"

namespace zarn {

// What the progress line of a batch run shows at one moment: the job as read, and the
// time it has run.
struct ProgressReading : JobProgressReading {
    std::uint64_t elapsedMilliseconds = 0;
};

// A byte rate as a short text: "512 B/s", "12.4 KB/s", "3.0 MB/s", "1.2 GB/s" (units of
// 1024, as the program's sizes are).
[[nodiscard]] std::string rateText(std::uint64_t bytes, std::uint64_t milliseconds);

// " 45%  segment 3 of 7  12.4 MB/s"
[[nodiscard]] std::string progressLineText(const ProgressReading& reading);

}  // namespace zarn
