#pragma once

#include <cstdint>

#include "engine/segment_copier.h"
#include "engine/trailing_file_hash.h"

namespace zarn {

// How a join moves its bytes: a pool of `writers` threads, each moving whole pieces
// through its own buffer, into views of the rebuilt file where the platform shares it so
// (intoViews, on tmpfs) and else with reads and writes at their positions into room
// reserved for the whole file first; or, with no writer, the kernel's copy of one
// segment after the other. Decided in this one place: EngineOptions can set the writers,
// a medium per segment and a set of one segment use none, and the processors and the
// memory bound the pool.
struct JoinWay {
    unsigned writers = 0;
    bool intoViews = false;
};
// What the platform shares of the rebuilt file for writers at once: no views, or views
// whose pages come one small page or one huge page at a time.
enum class SharedViews { none, smallPages, hugePages };
[[nodiscard]] JoinWay joinWayFor(const JobContext& context, unsigned processors, SharedViews views);

// Moves every segment of the set, from job.currentSegment on, into the rebuilt file, in
// order, and returns the length the rebuilt file has then. Each segment is opened on the
// job thread in turn (asking to retry while one cannot be), so questions come in segment
// order, each once every earlier segment is in. With writers (joinWayFor) the segments'
// pieces move on a pool of threads, a few at a time; the progress and the trailing hash (when
// given) still follow the bytes that are in from the file's start, and the first failure in order
// ends the job with its notice once what is in flight has stopped. Returns early when the job is
// abandoned.
[[nodiscard]] std::uint64_t joinSegments(TransferRun& run, File& rebuilt,
                                         TrailingFileHash* trailingHash);

}  // namespace zarn
