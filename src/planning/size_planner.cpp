#include "planning/size_planner.h"

#include "platform/window.h"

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

// Segment numbers have four digits, so a size that would need a 10000th segment would
// lose the end of the file. The smallest size that fits the file into kMaxSegments
// segments replaces it; the count the window shows is left alone.
std::uint32_t sizeWithinSegmentLimit(std::uint64_t fileSize, std::uint32_t sizeKB) {
    if (segmentsNeeded(fileSize, sizeKB) <= kMaxSegments) return sizeKB;
    const std::uint64_t limitBytes = std::uint64_t{kMaxSegments} * 1024;
    return saturatedSize(fileSize / limitBytes + (fileSize % limitBytes != 0 ? 1 : 0));
}

// One pass of the count estimate: the file's KB divided by the (prescaled) size.
std::uint64_t estimatedCount(std::uint64_t fileSize, std::uint32_t sizeKB) {
    const Division division = divide64By32(fileSize, sizeKB);
    // The whole quotient, not its low 32 bits, so that files of 4 TiB and more get a
    // real estimate; below that the two are the same.
    // Each prescale step divided the divisor by 4; the count is divided back by as much.
    return (division.quotient >> 10) >> (2 * division.prescaleSteps);
}

}  // namespace

std::uint64_t segmentsNeeded(std::uint64_t fileSize, std::uint32_t segmentSizeKB) {
    const std::uint64_t segmentBytes = std::max<std::uint64_t>(segmentSizeKB, 1) * 1024;
    return fileSize / segmentBytes + (fileSize % segmentBytes != 0 ? 1 : 0);
}

std::uint32_t countFromSize(PlanningFields fields, Window* window) {
    const std::uint32_t oldSize = fields.segmentSizeKB;
    std::uint32_t size = window ? fieldNumber(*window, kSizeField) : fields.segmentSizeKB;
    size = std::max<std::uint32_t>(size, 2);
    fields.segmentSizeKB = size;
    if (window && size != oldSize) setFieldNumber(*window, kSizeField, size);

    std::uint64_t count = estimatedCount(fields.fileSize, size);
    while (count >= kMaxPlannedCount) {
        if (size > kLargestSizeKB / 2) {
            // Doubling would pass 32 bits: the largest size is the last try. A file too
            // large even for it keeps the largest count a plan can show.
            size = static_cast<std::uint32_t>(kLargestSizeKB);
            fields.segmentSizeKB = size;
            count =
                std::min<std::uint64_t>(estimatedCount(fields.fileSize, size), kMaxPlannedCount);
            break;
        }
        size *= 2;
        fields.segmentSizeKB = size;
        count = estimatedCount(fields.fileSize, size);
    }

    if (count == 0) {
        count = 1;
    } else {
        // One more segment for any file larger than one segment, exact multiples too.
        const std::uint64_t fileKB = fields.fileSize >> 10;
        if (fileKB <= 0xFFFFFFFFu && fileKB > size) ++count;
    }

    fields.segmentCount = static_cast<std::uint32_t>(count);
    if (window) setFieldNumber(*window, kCountField, fields.segmentCount);
    return sizeFromCount(fields, window);
}

std::uint32_t sizeFromCount(PlanningFields fields, Window* window) {
    const std::uint32_t oldCount = fields.segmentCount;
    std::uint32_t count = window ? fieldNumber(*window, kCountField) : fields.segmentCount;
    if (count == 0) count = 2;
    count = std::min(count, kMaxPlannedCount);
    fields.segmentCount = count;
    if (window && count != oldCount) setFieldNumber(*window, kCountField, count);

    const std::uint64_t fileKB = fields.fileSize >> 10;
    // Computed in 64 bits and held at the largest 32-bit size: keeping only the low bits
    // would give a tiny or zero size for files near and above 4 TiB.
    const std::uint32_t size = saturatedSize(fileKB / count + 1);
    fields.segmentSizeKB = sizeWithinSegmentLimit(fields.fileSize, size);

    // Only a size held at the largest 32-bit value can leave the count short of the file
    // (a 4 TiB file in one segment); the count then shows what the file needs.
    const std::uint64_t needed = segmentsNeeded(fields.fileSize, fields.segmentSizeKB);
    if (needed > count) {
        fields.segmentCount =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(needed, kMaxPlannedCount));
        if (window && fields.segmentCount != count) {
            setFieldNumber(*window, kCountField, fields.segmentCount);
        }
    }
    return fields.segmentSizeKB;
}

std::uint32_t presetSize(PlanningFields fields, Window* window, std::uint32_t presetIndex) {
    if (presetIndex == 0 || presetIndex >= kPresetCount) return 0;
    const std::uint32_t size = kPresets[presetIndex].storedKB - 1;
    if (std::uint64_t{size} * 1024 <= fields.fileSize) return size;
    // The file fits in one segment: the preset's size would only be wasted.
    if (window) setFieldNumber(*window, kCountField, 1);
    return static_cast<std::uint32_t>(fields.fileSize >> 10);
}

}  // namespace zarn
