#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/job_context.h"
#include "persist/settings_record.h"

namespace zarn {

// Data never moves through more than this many bytes of memory at once, whatever the
// WorkBuffer's defined size: a segment size of gigabytes must not cost gigabytes.
inline constexpr std::size_t kTransferBufferLimit = std::size_t{4} << 20;
// Spare zero bytes after the usable part, so the checksum can read a chunk's final word
// whole.
inline constexpr std::size_t kWorkBufferSpare = 64;
// Halving a WorkBuffer that cannot be had stops below this size.
inline constexpr std::uint32_t kSmallestWorkBuffer = 100;

// The WorkBuffer size B for a segment size: 1025 bytes per KB in wrapping 32-bit
// arithmetic, 4,000,000,000 for segments of 4 GiB or more, capped by the machine's memory
// in the Physical and Half modes when the system reports it.
[[nodiscard]] std::uint32_t workBufferSizeFor(std::uint32_t segmentSizeKB, MemoryMode memoryMode,
                                              std::optional<std::uint64_t> physicalMemory);

// Makes sure a WorkBuffer exists, sized from job.segmentSizeKB. An existing one is kept
// whatever its size. Ends the process (reportMemoryError) when none can be had.
void ensureWorkBuffer(JobContext& context);
// The same, sized from the given segment size.
void ensureWorkBuffer(JobContext& context, std::uint32_t segmentSizeKB);
void releaseWorkBuffer(JobRecord& job);

// The memory data moves through: the allocated usable part, or the spare bytes when the
// usable part is empty. Empty when there is no WorkBuffer.
[[nodiscard]] std::span<std::uint8_t> transferBuffer(JobRecord& job);

}  // namespace zarn
