#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// divide64By32 and its Division result live with the text routines, which print 64-bit
// numbers with it; the planner shares them.
#include "text/division.h"

namespace zarn {

class Window;

// The three planning fields of a job, by reference. fileSize is only read.
struct PlanningFields {
    const std::uint64_t& fileSize;
    std::uint32_t& segmentSizeKB;
    std::uint32_t& segmentCount;
};

// With a window the request is read from its size field (countFromSize) or count field
// (sizeFromCount) and results are written back as the planner rules say; with none the
// fields alone are used. Both return the new segmentSizeKB, which never needs more than
// kMaxSegments segments for the file unless even 0xFFFFFFFF KB would.
std::uint32_t countFromSize(PlanningFields fields, Window* window);
std::uint32_t sizeFromCount(PlanningFields fields, Window* window);
// Segment size in KB for a preset index 0..18, or 0 for no size.
[[nodiscard]] std::uint32_t presetSize(PlanningFields fields, Window* window,
                                       std::uint32_t presetIndex);

struct Preset {
    std::string_view listText;
    std::uint32_t storedKB;  // 0 for "Manual"
};
inline constexpr std::size_t kPresetCount = 19;
extern const std::array<Preset, kPresetCount> kPresets;

// A set holds at most this many segments: numbers have four digits.
inline constexpr std::uint32_t kMaxSegments = 9999;
// Largest count a plan may show.
inline constexpr std::uint32_t kMaxPlannedCount = 10000;

// How many segments of segmentSizeKB KB the file really needs: ceil(fileSize / (size *
// 1024)), 0 for an empty file. A size of 0 counts as 1 KB.
[[nodiscard]] std::uint64_t segmentsNeeded(std::uint64_t fileSize, std::uint32_t segmentSizeKB);

}  // namespace zarn
