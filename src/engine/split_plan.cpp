#include "engine/split_plan.h"

#include <algorithm>

#include "engine/integrity_check.h"
#include "engine/segment_format.h"
#include "planning/segment_count.h"

namespace zarn {

std::optional<SplitPlan> planSplit(const SplitRequest& request, const SettingsRecord& settings) {
    // A set cannot number more segments than four digits allow, and dropping the data
    // past the last one would lose it: the size grows instead.
    const std::optional<std::uint32_t> fitting =
        fittingSegmentSizeKB(request.fileSize, request.segmentSizeKB);
    if (!fitting) return std::nullopt;
    SplitPlan plan;
    plan.segmentSizeKB = *fitting;
    plan.segmentBytes = std::uint64_t{plan.segmentSizeKB} * 1024;
    plan.segmentCount =
        static_cast<std::uint32_t>(segmentsFor(request.fileSize, plan.segmentSizeKB));
    plan.batchFile = settings.rebuildMethod == RebuildMethod::BatchFile;
    plan.headerLength = plan.batchFile ? 0 : kSegmentHeaderSize;
    // A reader knows a set's segment size only from the length of segment 1, which for a
    // set of one segment is not the size asked for. Buffer, checksum and scrambling then
    // use the size the reader will find, so the set joins back exactly.
    plan.bufferSizeKB = plan.segmentCount == 1
                            ? derivedSegmentSizeKB(request.fileSize + plan.headerLength)
                            : plan.segmentSizeKB;
    // Asked before anything is written, so that a user who wants the volumes can split to
    // a folder instead and copy the set and its volumes to the media afterwards.
    plan.askWithoutVolumes = request.promptPerSegment && settings.recoveryVolumes != 0;
    // The checksum reads the source's last chunk, the record every byte: each on a thread
    // of its own while the segments are written, and they go into segment 1 once those
    // are in. A medium per segment may take segment 1 away before then, so that split
    // reads them first and writes them with the header; so does a set with no header to
    // hold the checksum.
    if (settings.useChecksum != 0) {
        plan.checksum =
            request.promptPerSegment || plan.batchFile ? SourcePass::First : SourcePass::Alongside;
    }
    if (splitWritesIntegrityRecord(settings, request.sourceName)) {
        plan.integrityRecord = request.promptPerSegment ? SourcePass::First : SourcePass::Alongside;
    }
    // The volumes protect the segments as they were finally written, each hashed once it
    // is complete; with a medium per segment those are no longer here to be read.
    plan.volumes = !request.promptPerSegment;
    plan.volumeSliceBytes = plan.headerLength + std::min(request.fileSize, plan.segmentBytes);
    return plan;
}

}  // namespace zarn
