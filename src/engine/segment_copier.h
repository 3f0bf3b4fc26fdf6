#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/job_context.h"
#include "engine/job_display.h"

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

// Moves byteCount bytes between the whole file (the source of a split, the rebuilt file
// of a join) and one segment file, in WorkBuffer-sized chunks, with the job's progress
// in job.phase. In the split direction it first counts and announces the segment and,
// where the worker has none open, creates the segment file in segmentFile. Returns when
// the bytes have moved or the job was abandoned (job.result); a chunk that does not get
// through ends the process (reportWriteError).
void copySegment(TransferRun& run, std::uint64_t byteCount, File& wholeFile,
                 std::unique_ptr<File>& segmentFile);

}  // namespace zarn
