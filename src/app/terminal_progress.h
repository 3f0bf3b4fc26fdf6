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

// A size as a short text in units of 1024: "512 B", "3.1 GiB".
[[nodiscard]] std::string sizeText(std::uint64_t bytes);
// A part and its whole in the whole's unit, "3.1 of 4.0 GiB", unless the part is too
// small to show in it: "10.0 MiB of 10.0 GiB".
[[nodiscard]] std::string partOfWholeText(std::uint64_t part, std::uint64_t whole);

// A time as "0:07", "12:30" or "1:02:03".
[[nodiscard]] std::string durationText(std::uint64_t seconds);

// " 78%  3.1 of 4.0 GiB  2.1 GB/s  0:01 left". The bytes show once the job knows its
// total, the time left once it has moved a byte and until it has moved them all.
[[nodiscard]] std::string progressLineText(const ProgressReading& reading);

}  // namespace zarn
