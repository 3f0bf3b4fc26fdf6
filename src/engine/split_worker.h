#pragma once

#include <cstdint>
#include <optional>

#include "engine/job_context.h"

namespace zarn {

class Window;

// The split branch of the worker, after the output folder has been checked: cuts the
// source file job.inputPath into a segment set in job.outputFolder.
void runSplit(JobContext& context, Window* owner);

// The segment size a split of fileSize bytes uses when asked for segmentSizeKB: the same
// size unless that needs more segments than a set can number, then the smallest size
// that needs no more. Nothing when no 32-bit size in KB is large enough.
[[nodiscard]] std::optional<std::uint32_t> fittingSegmentSizeKB(std::uint64_t fileSize,
                                                                std::uint32_t segmentSizeKB);

}  // namespace zarn
