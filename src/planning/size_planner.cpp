#include "planning/size_planner.h"

#include <algorithm>

namespace zarn {

// clang-format off
const std::array<Preset, kPresetCount> kPresets = {{
    {"Manual", 0},
    {"EMail", 900},
    {"Floppy", 1400},
    {"Sup Flop", 122000},
    {"Zip 100", 102000},
    {"Zip 250", 255000},
    {"Zip 750", 766000},
    {"CD 74", 660480},
    {"CD 80", 716800},
    {"Flash 4", 3584},
    {"Flash 8", 7680},
    {"Flash 16", 15360},
    {"Flash 32", 30720},
    {"Flash 64", 61440},
    {"Flash 128", 122880},
    {"Flash 256", 245760},
    {"Flash 512", 491520},
    {"Flash 1024", 972800},
    {"DVD", 4928000},
}};
// clang-format on

namespace {

constexpr std::uint64_t kLargestSizeKB = 0xFFFFFFFFu;

std::uint32_t saturatedSize(std::uint64_t sizeKB) {
    return static_cast<std::uint32_t>(std::min(sizeKB, kLargestSizeKB));
}

// One pass of the count estimate: the file's KB divided by the (prescaled) size.
std::uint64_t estimatedCount(std::uint64_t fileSize, std::uint32_t sizeKB) {
    const Division division = divide64By32(fileSize, sizeKB);
    // The whole quotient, not its low 32 bits, so that files of 4 TiB and more get a
    // real estimate; below that the two are the same.
    // Each prescale step divided the divisor by 4; the count is divided back by as much.
    return (division.quotient >> 10) >> (2 * division.prescaleSteps);
}

// The count a size gives, before the size is evened out over it. The size doubles while
// the count would reach kMaxPlannedCount.
std::uint32_t countForSize(std::uint64_t fileSize, std::uint32_t& size) {
    std::uint64_t count = estimatedCount(fileSize, size);
    while (count >= kMaxPlannedCount) {
        if (size > kLargestSizeKB / 2) {
            // Doubling would pass 32 bits: the largest size is the last try. A file too
            // large even for it keeps the largest count a plan can show.
            size = static_cast<std::uint32_t>(kLargestSizeKB);
            count = std::min<std::uint64_t>(estimatedCount(fileSize, size), kMaxPlannedCount);
            break;
        }
        size *= 2;
        count = estimatedCount(fileSize, size);
    }

    if (count == 0) return 1;
    // One more segment for any file larger than one segment, exact multiples too.
    const std::uint64_t fileKB = fileSize >> 10;
    if (fileKB <= 0xFFFFFFFFu && fileKB > size) ++count;
    return static_cast<std::uint32_t>(count);
}

}  // namespace

SizePlan planFromSize(std::uint64_t fileSize, std::uint32_t requestedSizeKB,
                      std::uint32_t previousSizeKB) {
    std::uint32_t size = std::max<std::uint32_t>(requestedSizeKB, 2);
    const std::optional<std::uint32_t> taken =
        size != previousSizeKB ? std::optional<std::uint32_t>(size) : std::nullopt;
    const std::uint32_t count = countForSize(fileSize, size);
    SizePlan plan = planFromCount(fileSize, count, count);
    plan.takenRequest = taken;
    return plan;
}

SizePlan planFromCount(std::uint64_t fileSize, std::uint32_t requestedCount,
                       std::uint32_t previousCount) {
    std::uint32_t count = requestedCount == 0 ? 2 : requestedCount;
    count = std::min(count, kMaxPlannedCount);
    SizePlan plan;
    if (count != previousCount) plan.takenRequest = count;

    const std::uint64_t fileKB = fileSize >> 10;
    // Computed in 64 bits and held at the largest 32-bit size: keeping only the low bits
    // would give a tiny or zero size for files near and above 4 TiB. Segment numbers
    // have four digits, so a size that would need a 10000th segment would lose the end
    // of the file: the smallest size that fits it replaces it.
    const std::uint32_t size = saturatedSize(fileKB / count + 1);
    plan.segmentSizeKB = fittingSegmentSizeKB(fileSize, size).value_or(0xFFFFFFFFu);

    // Only a size held at the largest 32-bit value can leave the count short of the file
    // (a 4 TiB file in one segment); the count then shows what the file needs.
    const std::uint64_t needed = segmentsFor(fileSize, plan.segmentSizeKB);
    plan.segmentCount =
        needed > count
            ? static_cast<std::uint32_t>(std::min<std::uint64_t>(needed, kMaxPlannedCount))
            : count;
    if (plan.segmentCount != count) plan.takenRequest = plan.segmentCount;
    return plan;
}

PresetPlan presetSize(std::uint64_t fileSize, std::uint32_t presetIndex) {
    if (presetIndex == 0 || presetIndex >= kPresetCount) return {};
    const std::uint32_t size = kPresets[presetIndex].storedKB - 1;
    if (std::uint64_t{size} * 1024 <= fileSize) return {.segmentSizeKB = size};
    // The file fits in one segment: the preset's size would only be wasted.
    return {.segmentSizeKB = static_cast<std::uint32_t>(fileSize >> 10), .oneSegment = true};
}

}  // namespace zarn
