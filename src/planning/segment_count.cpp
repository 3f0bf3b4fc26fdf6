/*
 * Rounds a file's size up to whole segments, and raises a segment size that would cut the file
 * into more than kMaxSegments.
 */
#include "planning/segment_count.h"

#include <algorithm>
#include <limits>

namespace zarn {

namespace {

std::uint64_t segmentsOfBytes(std::uint64_t fileSize, std::uint64_t segmentBytes) {
    // The remainder test rounds up without adding to fileSize, which could wrap near 2^64.
    return fileSize / segmentBytes + (fileSize % segmentBytes != 0 ? 1 : 0);
}

}  // namespace

std::uint64_t segmentsFor(std::uint64_t fileSize, std::uint32_t segmentSizeKB) {
    return segmentsOfBytes(fileSize, std::max<std::uint64_t>(segmentSizeKB, 1) * 1024);
}

std::optional<std::uint32_t> fittingSegmentSizeKB(std::uint64_t fileSize,
                                                  std::uint32_t segmentSizeKB) {
    if (fileSize == 0) return std::max<std::uint32_t>(segmentSizeKB, 1);
    if (segmentSizeKB > 0 && segmentsFor(fileSize, segmentSizeKB) <= kMaxSegments) {
        return segmentSizeKB;
    }
    // The smallest size of which kMaxSegments segments hold the file.
    const std::uint64_t smallest = segmentsOfBytes(fileSize, std::uint64_t{kMaxSegments} * 1024);
    // Here smallest is in KB: 10238976 bytes (9999 * 1024) give 1, one byte more gives 2.
    if (smallest > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(smallest);
}

}  // namespace zarn
