#pragma once

#include <cstdint>
#include <string>

#include "engine/job_context.h"

namespace zarn {

// The 32-bit checksum of a file: the sum of the little-endian words of its last chunk of
// WorkBuffer size (the length taken modulo 2^32), so it depends on that size. Uses the
// job's WorkBuffer, making one when there is none; a file that cannot be opened counts
// as empty.
[[nodiscard]] std::uint32_t computeChecksum(JobContext& context, const std::string& path);

}  // namespace zarn
