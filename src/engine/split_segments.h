#pragma once

#include <cstdint>
#include <memory>

#include "engine/segment_copier.h"
#include "engine/segment_move.h"
#include "recovery/lane_feed.h"

namespace zarn {

// How a split cuts the source into segments.
struct SegmentCut {
    std::uint64_t segmentBytes = 0;
    // The first scrambledKB - 1 bytes of every segment are scrambled on their way when
    // the job scrambles.
    std::uint32_t scrambledKB = 0;
    // Receives segment 1 still open when not null.
    std::shared_ptr<File>* keptFirst = nullptr;
};

// Cuts the source into the segments of a split. Segment after segment, in order, the job
// thread announces it, asks its questions and creates its file (segment 1 of a Program
// set comes in `first`, its header written), and hands it to a small pool of threads that
// writes the header of each later one and moves its bytes with reads and writes at
// positions, several segments at once. A set that asks for a medium per segment moves
// each segment on the job thread before it asks for the next. Returns when every segment
// has moved or the job was abandoned; a segment that does not get through ends the
// process with the write-error notice, once the segments in flight have stopped.
// closed (may be empty) is told the number of each segment whose every byte is in and
// whose file is closed, as soon as it is, on the thread that moved it: the segments of
// a pool finish out of order. Segment 1 kept open is not told.
// feed (may be null) hashes the segments for the recovery volumes: every segment that a
// pool thread moves, but segment 1 when it is kept open, then goes whole through the
// thread's buffer, each chunk posted to the feed exactly as written (index: number - 1),
// and is ended there before closed is told.
void splitIntoSegments(TransferRun& run, File& source, std::unique_ptr<File> first,
                       const SegmentCut& cut, const SegmentClosed& closed = {},
                       recovery::LaneFeed* feed = nullptr);

// How many pool threads a split with this many processors uses: EngineOptions can set
// it, a job with a medium per segment uses none; one that feeds the recovery volumes (fed)
// uses more than one that only moves bytes.
[[nodiscard]] unsigned splitThreadsFor(const JobContext& context, unsigned processors,
                                       bool fed = false);

}  // namespace zarn
