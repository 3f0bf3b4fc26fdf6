#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/integrity_record.h"
#include "engine/job_progress.h"
#include "platform/platform.h"

namespace zarn {

// Where a job stands. Values from 100 to 199 are progress: 100 + the percentage done.
enum class JobPhase : std::uint32_t {
    Idle = 0,
    Loading = 1,
    Armed = 10,
    Running = 11,
    Progress = 100,
    Done = 200,
};

// How a job ended. MemoryError is only ever an exit code.
enum class ResultCode : std::uint32_t {
    Finished = 0,
    ChecksumFailed = 1,
    // A set with recovery files that could not be repaired from them.
    RepairFailed = 6,
    // A file the job had to write could not be written, and the job said which and why.
    // Only a repair ends so, to keep the window open; other writes end the process.
    WriteFailed = 74,
    MemoryError = 5,
    Abandoned = 99,
};

// Everything the current split or join needs. One per program; while `phase` is Armed
// or beyond, every field but `phase`, `result` and `progress` belongs to the worker.
struct JobRecord {
    std::string inputPath;
    std::string outputFolder;
    std::string sourceName;
    std::string segmentPrefix;
    std::string segmentBasePath;
    std::string description;
    std::string keyText;
    // A segment whose set the job only checks against its recovery files (/v=, or the
    // window's Verify) instead of splitting or joining.
    std::string verifyPath;
    // The segment path base of a set with recovery files: the job only checks the set and
    // rebuilds what it lost, so that the input can then be loaded. Nothing when the job is
    // no such rebuild; an empty base is a set in the current folder (a segment named by a
    // path of 8 characters or fewer), which is rebuilt like any other.
    std::optional<std::string> repairBasePath;
    // Why the latest inspection took no input, in words that follow the input's path ("is
    // a folder", "is empty", the system's reason); empty when it took one.
    std::string inputRefusal;
    // The set such a job has last checked (and repaired): inspections of it load it without
    // reading it again, until another input is inspected or a split runs.
    std::optional<std::string> checkedBasePath;

    std::uint32_t segmentCount = 0;
    std::uint32_t segmentSizeKB = 0;
    std::uint64_t fileSize = 0;
    std::uint32_t checksum = 0;
    FileTimes times;
    std::uint32_t fileAttributes = 0;
    // The whole-file check found in segment 1 of a set; each inspection clears it.
    std::optional<IntegrityRecord> integrityRecord;

    bool splitMode = true;
    bool inputReady = false;
    bool encrypt = false;
    bool quiet = false;
    bool promptPerSegment = false;
    // The set was checked against its recovery files (and repaired) while it was inspected.
    bool recoveryChecked = false;
    // A question before replacing a file was answered Continue for all further files of
    // this job: the job replaces the rest without asking. Every job starts without it.
    bool overwriteAll = false;
    // The rebuilt file of a join goes to standard output (/o=-) instead of a folder.
    bool toStandardOutput = false;

    std::atomic<std::uint32_t> phase{0};
    std::atomic<std::uint32_t> result{0};
    JobProgress progress;
    // Set from outside the job (a window's Cancel or close, an interrupt routed by the
    // platform) to have it stop where it stands: every step that looks for an abandoned job
    // looks for it too, and the job takes back what it made. Whoever starts a job clears it.
    std::atomic<bool> stopRequested{false};
    // What the last job that did not finish took back, in words (takenBackText); empty
    // after a job that finished or had made nothing. Written by the worker before it
    // returns.
    std::string takenBack;
    // Some of what it made could not be removed; takenBack names those files.
    bool filesLeftBehind = false;

    std::uint32_t currentSegment = 0;
    std::uint32_t dataOffset = 0;
    std::uint32_t percentPerSegment = 0;
    // The bytes a finished join's segments held, which the end compares with fileSize.
    std::uint64_t joinedLength = 0;
    // Why a join stopped at a segment holding more data than the set gives it (empty when
    // none did); the failed check says it.
    std::string overlongSegmentNote;

    // The WorkBuffer: `workBufferSize` is its size as the sizing rule defines it, which
    // the checksum depends on. Data moves through `workBuffer`, which holds at most
    // `workBufferBytes` bytes (a bounded part of that size) plus the 64 spare bytes.
    ZeroedMemory workBuffer;
    std::uint32_t workBufferSize = 0;
    std::size_t workBufferBytes = 0;
    std::uint32_t chunkSize = 0;

    [[nodiscard]] JobPhase currentPhase() const { return static_cast<JobPhase>(phase.load()); }
    void setPhase(JobPhase value) { phase.store(static_cast<std::uint32_t>(value)); }
    void setPhase(std::uint32_t value) { phase.store(value); }
    [[nodiscard]] ResultCode currentResult() const {
        return static_cast<ResultCode>(result.load());
    }
    void setResult(ResultCode value) { result.store(static_cast<std::uint32_t>(value)); }
    // The phase and the progress as a watcher on another thread sees them now.
    [[nodiscard]] JobProgressReading readProgress() const {
        return {phase.load(), progress.segment.load(), progress.segmentCount.load(),
                progress.bytesMoved.load(), progress.bytesTotal.load()};
    }
};

}  // namespace zarn
