#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/job_context.h"
#include "engine/job_display.h"
#include "recovery/volume_writer.h"

namespace zarn {

// PAR 2.0 recovery files beside a segment set: "prefix.par2" and "prefix.volFF+CC.par2",
// prefix being the set's segment prefix less any dots it ends in, so that a set's
// recovery files are found from any of its segments.

// What the Creator packet of Zarn's recovery files says.
inline constexpr const char* kRecoveryCreator =
    "Zarn 1.5, the file splitter and joiner (PAR 2.0 recovery files)";

// No slice passes this; a larger segment is cut into several slices.
inline constexpr std::uint64_t kLargestSlice = 1'000'000'000;

struct RecoveryLayout {
    std::uint64_t sliceSize = 0;
    std::uint32_t slicesPerSegment = 1;
};

// One slice per segment, as long as segment 1 (a multiple of 4, so the later and shorter
// segments are padded), unless that passes kLargestSlice.
[[nodiscard]] RecoveryLayout recoveryLayoutFor(std::uint64_t firstSegmentLength);

// A set cut for a medium (a segment size of the preset list, whose segments fill the
// medium but for a few bytes) would get volumes that no longer fit it: a volume is a
// segment's worth of recovery data and the set's description. Such a set gets
// kSlicesForMedia slices per segment instead, and recovery files of as many slices as
// fit the medium; together they still repair as many segments as volumes were asked for.
inline constexpr std::uint32_t kSlicesForMedia = 8;

// The smallest medium of the preset list that holds a file of that length, in bytes;
// 0 when none does.
[[nodiscard]] std::uint64_t mediumHolding(std::uint64_t fileLength);

// Changes the request's slices so that each recovery file fits the medium that holds
// segment 1 (request.names[0], firstSegmentLength bytes). Returns the size of that medium
// when no layout fits it (the set's description alone is too large, or the format's
// 32768 slices are too few), else 0.
[[nodiscard]] std::uint64_t fitToMedium(recovery::VolumeRequest& request,
                                        std::uint64_t firstSegmentLength);

// Where the recovery files of the set whose segment paths begin with segmentBasePath lie.
struct RecoveryPlace {
    std::string folder;
    std::string base;
};
// The name the recovery files of a set with that segment prefix begin with.
[[nodiscard]] std::string recoveryBaseOf(const std::string& segmentPrefix);
[[nodiscard]] RecoveryPlace recoveryPlaceOf(const std::string& segmentBasePath, char separator);
[[nodiscard]] bool hasRecoveryFiles(Platform& platform, const RecoveryPlace& place);

// During a split: the recovery files of the segments being written, for the number of
// volumes the settings ask. Each segment is hashed as soon as it is complete, while the
// next one is written. A write that fails ends the process as a segment's would.
class SetRecoveryWriter {
public:
    // Asks before replacing or removing existing recovery files of the set's name, which
    // belong to an earlier set; a Cancel abandons the job.
    SetRecoveryWriter(JobContext& context, JobDisplay* display, std::uint64_t firstSegmentLength);
    ~SetRecoveryWriter();
    SetRecoveryWriter(const SetRecoveryWriter&) = delete;
    SetRecoveryWriter& operator=(const SetRecoveryWriter&) = delete;

    // Where the split's threads hash the segments as they write them (null when no
    // volumes are written); a segment not fed whole there is read once it is complete.
    [[nodiscard]] recovery::LaneFeed* feed();
    // Segment `number` is written and closed for good. Safe on any thread.
    void segmentComplete(std::uint32_t number);
    // Takes the segments not named yet as complete, and writes the recovery files.
    void finish();

private:
    struct State;
    JobContext& context_;
    JobDisplay* display_;
    std::unique_ptr<State> state_;
};

enum class SetRepairStep {
    Intact,    // nothing to do, or no recovery files
    Repaired,  // every segment is whole again
    Stopped,   // the job ended: abandoned, or the set could not be repaired
};

// Before a join: checks the set against its recovery files, says what is missing or
// damaged through notices, and rebuilds it, asking before a damaged segment is replaced.
// display (may be null) shows the status. In a running job the read moves the progress
// and stops at job.stopRequested, which abandons the job.
[[nodiscard]] SetRepairStep repairSetBeforeJoin(JobContext& context, Notices& notices,
                                                JobDisplay* display,
                                                const std::string& segmentBasePath);

// Only reports the state of every segment through notices; true when all are intact. A
// check stopped by job.stopRequested reports that, and no segment as intact.
[[nodiscard]] bool verifySet(JobContext& context, Notices& notices, const std::string& segmentPath);

// The Verify job of the worker routine: verifySet of job.verifyPath, with the progress in
// the job record. Ends Finished when every segment is intact, ChecksumFailed when one is
// not or nothing could be checked, Abandoned when stopped.
void runVerify(JobContext& context, JobDisplay* display);

// The job that checks the set of job.repairBasePath and rebuilds what it lost before it is
// loaded, as repairSetBeforeJoin does; recoveryChecked tells afterwards whether the set is
// whole (checkedBasePath then names it for the inspection that loads it).
void runSetRepair(JobContext& context, JobDisplay* display);

}  // namespace zarn
