#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/job_context.h"
#include "engine/job_display.h"
#include "engine/scrambler.h"

namespace zarn {

// What the transfer loop needs besides the job record, for the length of one job.
struct TransferRun {
    JobContext& context;
    JobDisplay* display = nullptr;
    // The job's working segment count, for the progress.
    std::uint32_t segmentCount = 0;
    // Split: the start of every segment path (output folder, separator and prefix).
    std::string segmentPathBase = {};
    // Split: the source file, which no segment may replace.
    std::optional<FileIdentity> sourceIdentity = {};
    // Join: the first data bytes of each segment are unscrambled on their way, as many
    // as a segment of this size in KB has scrambled; 0 leaves the data as it is.
    std::uint32_t unscrambleSizeKB = 0;
    // The whole file's path and the current segment's, for a report of what failed.
    std::string wholeFilePath = {};
    std::string segmentFilePath = {};
};

// Where one segment's data lies in its file and goes in the rebuilt file.
struct SegmentSpan {
    // The offset of the data in the segment file (past its header).
    std::uint64_t segmentAt = 0;
    // The offset of the data in the rebuilt file.
    std::uint64_t wholeAt = 0;
    std::uint64_t byteCount = 0;
};

// Moves one segment's data of a join into the rebuilt file, in WorkBuffer-sized chunks,
// with the job's progress in job.phase (the split moves its segments in
// splitIntoSegments). Returns when the bytes have moved or the job was abandoned
// (job.result); a chunk that does not get through ends the process (reportWriteError),
// naming the file that failed.
void copySegment(TransferRun& run, const SegmentSpan& span, File& wholeFile,
                 std::unique_ptr<File>& segmentFile);

// A file and an offset in it.
struct FileAt {
    File& file;
    std::uint64_t at = 0;
};

// Which of a segment's data bytes a move starts at and which of them are scrambled.
struct Unscrambling {
    std::uint64_t dataPosition = 0;
    // 0 when nothing is.
    std::uint64_t scrambledEnd = 0;
    KeyStream key = {};
};

// Moves the bytes past those that went through memory; returns the bytes it moved.
using MoveRest =
    std::function<std::uint64_t(std::uint64_t fromAt, std::uint64_t toAt, std::uint64_t count)>;

// Moves count bytes of a segment's data into the rebuilt file: the scrambled ones through
// buffer, unscrambled there, the rest by moveRest. Returns the bytes moved; fewer than
// count means the move failed there.
[[nodiscard]] std::uint64_t moveSegmentData(const FileAt& from, const FileAt& to,
                                            std::uint64_t count, const Unscrambling& unscrambling,
                                            std::span<std::uint8_t> buffer,
                                            const MoveRest& moveRest);

// The phase a join shows while segment `number` of segmentCount moves.
[[nodiscard]] std::uint32_t joinPhase(const JobRecord& job, std::uint32_t segmentCount,
                                      std::uint32_t number);

// One side of a move of bytes, for a report of what failed.
struct MoveSide {
    File& file;
    const std::string& path;
};

// The failure line of a move that did not get through: it names the side the system
// gave a reason for, else the reading side when it holds fewer bytes than the move needs
// of it (it ends early), else the writing side.
[[nodiscard]] std::string transferFailure(Platform& platform, const MoveSide& from,
                                          const MoveSide& to, std::uint64_t neededFromLength);

}  // namespace zarn
