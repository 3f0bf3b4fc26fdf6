#pragma once

#include <cstdint>

#include "engine/segment_copier.h"
#include "engine/trailing_file_hash.h"

namespace zarn {

// How many pool threads a join may use once the platform shares its rebuilt file among
// several moves: none with a medium per segment, where the join stays one segment at a
// time, and none where too few processors would share the work.
[[nodiscard]] unsigned joinThreadsFor(const JobContext& context, unsigned processors);

// Moves every segment of the set, from job.currentSegment on, into the rebuilt file, in
// order, and returns the length the rebuilt file has then. Each segment is opened on the
// job thread in turn (asking to retry while one cannot be), so questions come in segment
// order, each once every earlier segment is in. Where the platform shares the file among
// several moves (Platform::shareTarget), the segments' pieces move on a pool of threads,
// a few at a time; the progress and the trailing hash (when given) still follow the bytes
// that are in from the file's start, and the first failure in order ends the job with its
// notice once what is in flight has stopped. Returns early when the job is abandoned.
[[nodiscard]] std::uint64_t joinSegments(TransferRun& run, File& rebuilt,
                                         TrailingFileHash* trailingHash);

}  // namespace zarn
