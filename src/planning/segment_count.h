#pragma once

#include <cstdint>
#include <optional>

namespace zarn {

// The arithmetic of segment counts, shared by the planner, the split and every watcher
// of a job.

// A set holds at most this many segments: segment numbers have four digits.
inline constexpr std::uint32_t kMaxSegments = 9999;

// How many segments of segmentSizeKB KB the file needs: ceil(fileSize / (size * 1024)),
// 0 for an empty file. A size of 0 counts as 1 KB.
[[nodiscard]] std::uint64_t segmentsFor(std::uint64_t fileSize, std::uint32_t segmentSizeKB);

// The segment size a split of a file uses: the size asked for when the file fits into
// kMaxSegments segments of it, else the smallest size that fits it. An empty file takes
// at least 1 KB. Nothing when no 32-bit size fits the file.
[[nodiscard]] std::optional<std::uint32_t> fittingSegmentSizeKB(std::uint64_t fileSize,
                                                                std::uint32_t segmentSizeKB);

}  // namespace zarn
