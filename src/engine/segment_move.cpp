#include "engine/segment_move.h"

#include <algorithm>

#include "engine/prompts.h"
#include "engine/segment_copier.h"
#include "engine/segment_format.h"

namespace zarn {

namespace {

// Each fed segment of a group moves a chunk at a time, so that the hashes of the group
// run together in the feed while the chunks are in the cache; the second read of every
// segment that hashing it afterwards would take goes. Chunks of 128 KiB: eight of them
// fill a pool thread's buffer.
constexpr std::size_t kFedChunkBytes = std::size_t{128} << 10;

// The most a move takes on between two looks at a stop request. Moved in one, a segment
// of 100 MB kept a stop of the split waiting 0.15-0.18 s with the page cache taking the
// writes, and longer on slow media; in pieces of 4 MiB the program ended 20-40 ms after
// the request, and splits of 800 MB in 100 MB segments on tmpfs took the same time.
constexpr std::uint64_t kStopPieceBytes = std::uint64_t{4} << 20;

bool stopAsked(const MovePlace& place) {
    return place.stop != nullptr && place.stop->load(std::memory_order_relaxed);
}

// The continuation header of a later segment of a Program set, at its start. False, with
// the line that names the segment and why in failure, when it did not get in.
bool writeHeader(Platform& platform, const SegmentMove& move, std::string& failure) {
    if (!move.header) return true;
    const auto header = continuationHeader();
    if (move.segment->writeAt(0, header) == header.size()) return true;
    noteSystemError(move.segment->lastError());
    failure = failureLine(platform, move.segmentPath);
    return false;
}

// Moves part of a segment, the bytes from dataPosition on: those before scrambledEnd
// through memory, scrambled there, the rest as the platform moves data best. Returns the
// bytes moved.
std::uint64_t movePart(Platform& platform, const SegmentMove& move, const KeyStream& key,
                       std::uint64_t dataPosition, std::uint64_t count,
                       std::span<std::uint8_t> buffer) {
    std::uint64_t moved = 0;
    File& source = *move.source;
    File& segment = *move.segment;
    if (dataPosition < move.scrambledEnd) {
        const std::uint64_t inMemory = std::min(count, move.scrambledEnd - dataPosition);
        while (moved < inMemory) {
            const auto piece =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), inMemory - moved));
            if (piece == 0) return moved;
            const std::span<std::uint8_t> bytes = buffer.first(piece);
            const std::uint64_t at = dataPosition + moved;
            if (source.readAt(move.sourceAt + at, bytes) != piece) return moved;
            scrambleInMemory(bytes, at, move.scrambledEnd, key);
            if (segment.writeAt(move.dataAt + at, bytes) != piece) return moved;
            moved += piece;
        }
    }
    if (moved < count) {
        const std::uint64_t at = dataPosition + moved;
        moved += platform.moveDataAt(source, move.sourceAt + at, segment, move.dataAt + at,
                                     count - moved, buffer);
    }
    return moved;
}

// Notes the failure of a segment's move, its line made on the thread that saw it, where
// its system error is: it names the side of the move that failed.
void noteMoveFailure(const MovePlace& place, const SegmentMove& move) {
    place.pool.noteFailure(move.number,
                           transferFailure(place.platform, {*move.source, place.sourcePath},
                                           {*move.segment, move.segmentPath}, place.sourceLength));
}

// A segment whose every byte is in: from here on a failure leaves it be. It is closed
// before it is told, so that a reader may open it on any system.
void finishSegment(const MovePlace& place, SegmentMove& move) {
    if (move.fed) place.feed->end(move.number - 1, true);
    place.platform.noteFinishedFile(move.segmentPath);
    move.segment.reset();
    if (place.closed && !move.kept) place.closed(move.number);
}

enum class Moved { All, Failed, Stopped };

// Moves a segment that is not fed, in steps of place.step (at most a stop piece) with the
// progress after each and a look at the stop request before it.
Moved moveWhole(const MovePlace& place, SegmentMove& move, std::span<std::uint8_t> buffer) {
    const std::uint64_t step =
        place.step == 0 ? kStopPieceBytes : std::min(place.step, kStopPieceBytes);
    while (move.moved < move.count) {
        if (stopAsked(place)) return Moved::Stopped;
        const std::uint64_t count = std::min(move.count - move.moved, step);
        if (movePart(place.platform, move, place.key, move.moved, count, buffer) != count) {
            return Moved::Failed;
        }
        move.moved += count;
        place.progress.bytesMoved.fetch_add(count);
    }
    return Moved::All;
}

// The next chunk of a fed segment through the buffer: read, scrambled where it must be,
// written.
bool moveChunk(const MovePlace& place, const SegmentMove& move, std::span<std::uint8_t> bytes) {
    if (move.source->readAt(move.sourceAt + move.moved, bytes) != bytes.size()) return false;
    scrambleInMemory(bytes, move.moved, move.scrambledEnd, place.key);
    return move.segment->writeAt(move.dataAt + move.moved, bytes) == bytes.size();
}

// Moves the fed segments of a group side by side, a chunk of each in turn.
bool moveFed(const MovePlace& place, std::vector<SegmentMove>& group, std::size_t fed,
             std::span<std::uint8_t> buffer) {
    const std::size_t chunk =
        std::min(kFedChunkBytes, buffer.size() / std::max<std::size_t>(fed, 1));
    std::vector<recovery::LaneFeed::Chunk> chunks;
    for (;;) {
        // A round moves at most a chunk of each segment, well within a stop piece.
        if (stopAsked(place)) return false;
        chunks.clear();
        std::size_t lane = 0;
        for (SegmentMove& move : group) {
            if (!move.fed || move.moved == move.count) continue;
            const std::span<std::uint8_t> bytes = buffer.subspan(
                lane++ * chunk,
                static_cast<std::size_t>(std::min<std::uint64_t>(chunk, move.count - move.moved)));
            if (!moveChunk(place, move, bytes)) {
                noteMoveFailure(place, move);
                return false;
            }
            chunks.push_back({move.number - 1, bytes});
            move.moved += bytes.size();
            // The segments of a group end together: the bar moves with every chunk.
            place.progress.bytesMoved.fetch_add(bytes.size());
        }
        if (chunks.empty()) return true;
        place.feed->hashTogether(chunks);
        for (SegmentMove& move : group) {
            if (move.fed && move.segment && move.moved == move.count) finishSegment(place, move);
        }
    }
}

}  // namespace

bool moveSegments(const MovePlace& place, std::vector<SegmentMove>& group,
                  std::span<std::uint8_t> buffer) {
    clearSystemError();
    std::size_t fed = 0;
    for (SegmentMove& move : group) {
        std::string line;
        if (!writeHeader(place.platform, move, line)) {
            place.pool.noteFailure(move.number, std::move(line));
            return false;
        }
        if (move.fed) {
            ++fed;
            const recovery::LaneFeed::Chunk head{move.number - 1, place.head};
            place.feed->hashTogether({&head, 1});
            continue;
        }
        const Moved moved = moveWhole(place, move, buffer);
        if (moved == Moved::Failed) noteMoveFailure(place, move);
        if (moved != Moved::All) return false;
        finishSegment(place, move);
    }
    return fed == 0 || moveFed(place, group, fed, buffer);
}

GroupPlan groupPlanFor(std::uint32_t segments, unsigned threads, std::size_t together) {
    const std::uint64_t perRound = std::max(threads, 1u);
    const std::uint64_t lanes = std::max<std::size_t>(together, 1);
    const std::uint64_t rounds =
        std::max<std::uint64_t>(1, (segments + perRound * lanes - 1) / (perRound * lanes));
    const std::uint64_t groups =
        std::clamp<std::uint64_t>(perRound * rounds, 1, std::max(segments, 1u));
    return {segments, static_cast<std::uint32_t>(groups)};
}

}  // namespace zarn
