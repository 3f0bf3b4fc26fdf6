#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// divide64By32 and its Division result live with the text routines, which print 64-bit
// numbers with it; the planner shares them.
#include "planning/segment_count.h"
#include "text/division.h"

namespace zarn {

// A segment size and count for a file, and what the window shows of them. The planner
// only computes; the window logic writes its fields from the plan.
struct SizePlan {
    std::uint32_t segmentSizeKB = 0;
    std::uint32_t segmentCount = 0;
    // The request as the plan took it (raised or held within its range), for the field
    // it was typed into; nothing when that field is to be left alone, because the taken
    // request equals the value the job held before.
    std::optional<std::uint32_t> takenRequest;
};

// Plans from a requested segment size, as typed into the size field: the count that
// size gives, and the size evened out over that count. previousSizeKB is the size the
// job held before the request. The size never needs more than kMaxSegments segments for
// the file unless even 0xFFFFFFFF KB would.
[[nodiscard]] SizePlan planFromSize(std::uint64_t fileSize, std::uint32_t requestedSizeKB,
                                    std::uint32_t previousSizeKB);
// Plans from a requested count, as typed into the count field: the size that cuts the
// file into that many segments. previousCount is the count the job held before.
[[nodiscard]] SizePlan planFromCount(std::uint64_t fileSize, std::uint32_t requestedCount,
                                     std::uint32_t previousCount);

// What a preset plans: its segment size in KB (0 for no size), and whether the whole
// file fits into one segment of the preset, so that the count shows 1.
struct PresetPlan {
    std::uint32_t segmentSizeKB = 0;
    bool oneSegment = false;
};
// The plan of preset index 0..18 for a file.
[[nodiscard]] PresetPlan presetSize(std::uint64_t fileSize, std::uint32_t presetIndex);

struct Preset {
    std::string_view listText;
    std::uint32_t storedKB;  // 0 for "Manual"
};
inline constexpr std::size_t kPresetCount = 19;
extern const std::array<Preset, kPresetCount> kPresets;

// Largest count a plan may show.
inline constexpr std::uint32_t kMaxPlannedCount = 10000;

}  // namespace zarn
