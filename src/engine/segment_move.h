#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/job_progress.h"
#include "engine/scrambler.h"
#include "engine/segment_pool.h"
#include "platform/platform.h"
#include "recovery/lane_feed.h"

namespace zarn {

// Told the number of each segment whose every byte is in and whose file is closed.
using SegmentClosed = std::function<void(std::uint32_t number)>;

// One segment of a split: where its share of the source lies and where it goes, and how
// far it has got.
struct SegmentMove {
    std::uint32_t number = 0;
    File* source = nullptr;
    std::uint64_t sourceAt = 0;
    std::shared_ptr<File> segment;
    std::string segmentPath;
    std::uint64_t dataAt = 0;
    std::uint64_t count = 0;
    std::uint64_t scrambledEnd = 0;
    // The continuation header goes in first, on the thread that moves the segment, so
    // that the job thread's work per segment is only its look, its question and its
    // create: on tmpfs at 512 KB that thread's pace is the split's.
    bool header = false;
    // Segment 1 kept open for the checksum and the record: it changes later, so it is
    // neither fed nor told closed here.
    bool kept = false;
    // Every byte of it is hashed for the recovery volumes on its way.
    bool fed = false;
    std::uint64_t moved = 0;
};

// What the moves of one split share: where they tell how they went.
struct MovePlace {
    Platform& platform;
    JobProgress& progress;
    const KeyStream& key;
    // Where a failure is noted, under the number of the segment that failed.
    SegmentPool& pool;
    const std::string& sourcePath;
    std::uint64_t sourceLength;
    const SegmentClosed& closed;
    // Null when nothing is hashed on the way.
    recovery::LaneFeed* feed = nullptr;
    // The bytes a fed segment's file begins with, written before its data.
    std::span<const std::uint8_t> head;
    // How many bytes a segment that is not fed moves between two steps of the progress;
    // 0 leaves it to the pieces the stop is looked at between.
    std::uint64_t step = 0;
    // Set when the job is asked to stop; null when nothing stops the moves.
    const std::atomic<bool>* stop = nullptr;
};

// Moves a group of segments through buffer: writes the header of each, then its data,
// the fed ones side by side, a chunk of each in turn, hashing those chunks together; each
// segment's end is written as soon as its last byte is in (the feed ended, the file noted
// finished and closed, closed told). False at the first byte that did not get through,
// its failure noted in the pool, and false with nothing noted when the job was asked to
// stop: that is looked at between pieces of a few MiB, so a stop does not wait for the
// end of a segment of 100 MB.
[[nodiscard]] bool moveSegments(const MovePlace& place, std::vector<SegmentMove>& group,
                                std::span<std::uint8_t> buffer);

// How the segments of a split fall into groups: as many groups as the threads take in
// whole rounds of no more than `together` segments each (the files the feed hashes side
// by side), the segments spread over them as evenly as they go, so that no thread is
// left with a last group alone while the others wait. Without a feed, each segment is a
// group of its own.
struct GroupPlan {
    std::uint32_t segments = 0;
    std::uint32_t groups = 1;

    [[nodiscard]] std::uint32_t largest() const { return (segments + groups - 1) / groups; }
    [[nodiscard]] std::uint32_t sizeOf(std::uint32_t group) const {
        return std::max(segments / groups + (group < segments % groups ? 1u : 0u), 1u);
    }
};
[[nodiscard]] GroupPlan groupPlanFor(std::uint32_t segments, unsigned threads,
                                     std::size_t together);

}  // namespace zarn
