#include "engine/work_buffer.h"

#include <algorithm>

#include "engine/prompts.h"

namespace zarn {

std::uint32_t workBufferSizeFor(std::uint32_t segmentSizeKB, MemoryMode memoryMode,
                                std::optional<std::uint64_t> physicalMemory) {
    // The product wraps on purpose: the checksum of every stored set depends on it.
    std::uint32_t size = segmentSizeKB * 1025u;
    if (segmentSizeKB >= 4194304u) size = 4000000000u;
    // A system that does not report its memory gives nothing to cap by.
    if (physicalMemory) {
        if (memoryMode == MemoryMode::Physical) {
            size = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, *physicalMemory));
        } else if (memoryMode == MemoryMode::Half) {
            size = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, *physicalMemory / 2));
        }
    }
    return size;
}

void ensureWorkBuffer(JobContext& context) {
    ensureWorkBuffer(context, context.job.segmentSizeKB);
}

void ensureWorkBuffer(JobContext& context, std::uint32_t segmentSizeKB) {
    JobRecord& job = context.job;
    if (job.workBuffer) return;
    std::uint32_t size = workBufferSizeFor(segmentSizeKB, context.settings.memoryMode,
                                           context.platform.totalPhysicalMemory());
    // Only a bounded part of the defined size is allocated, but a failed allocation
    // still halves the defined size, so a machine short of memory gets the same sizes
    // and checksums as before.
    while (true) {
        const std::size_t usable = std::min<std::size_t>(size, kTransferBufferLimit);
        ZeroedMemory block = context.platform.allocateZeroed(usable + kWorkBufferSpare);
        if (block) {
            job.workBuffer = std::move(block);
            job.workBufferSize = size;
            job.workBufferBytes = usable;
            return;
        }
        size /= 2;
        if (size < kSmallestWorkBuffer) break;
    }
    reportMemoryError(context);
}

void releaseWorkBuffer(JobRecord& job) {
    job.workBuffer.reset();
    job.workBufferBytes = 0;
}

std::span<std::uint8_t> transferBuffer(JobRecord& job) {
    if (!job.workBuffer) return {};
    if (job.workBufferBytes == 0) return {job.workBuffer.get(), kWorkBufferSpare};
    return {job.workBuffer.get(), job.workBufferBytes};
}

}  // namespace zarn
