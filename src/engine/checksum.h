#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/background_work.h"
#include "engine/job_context.h"

namespace zarn {

// The 32-bit checksum of a file: the sum of the little-endian words of its last chunk of
// WorkBuffer size (the length taken modulo 2^32), so it depends on that size. Uses the
// job's WorkBuffer, making one when there is none; a file that cannot be opened counts
// as empty.
[[nodiscard]] std::uint32_t computeChecksum(JobContext& context, const std::string& path);

// The same sum of an open file for chunks of chunkSize, read through buffer (four bytes
// or more).
[[nodiscard]] std::uint32_t checksumOfFile(File& file, std::uint64_t chunkSize,
                                           std::span<std::uint8_t> buffer);

// Memory a BackgroundChecksum reads through.
inline constexpr std::size_t kChecksumReadSize = std::size_t{1} << 20;

// computeChecksum of one file (with the job's WorkBuffer size, made now if there is none)
// on a thread of its own, so that the reading overlaps other work on the job's thread.
class BackgroundChecksum : public BackgroundWork<std::uint32_t> {
public:
    BackgroundChecksum(JobContext& context, const std::string& path);
};

}  // namespace zarn
