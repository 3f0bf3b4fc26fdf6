#pragma once

#include <string>
#include <string_view>

#include "engine/job_context.h"

namespace zarn {

// The engine's questions and reports, each one notice raised on the calling thread
// through the job's notices, which know the window they belong to. A question that is not answered
// "Continue" sets job.result to Abandoned.

inline constexpr std::string_view kFileReadErrorText = "File Read Error";
inline constexpr std::string_view kMediaReadyText = "Is Removable Media Ready?";
inline constexpr std::string_view kFileExistsText = "File already exists.";
inline constexpr std::string_view kOverwriteText = "Overwrite it?";
inline constexpr std::string_view kDirectoryErrorText = "Directory creation error";
inline constexpr std::string_view kOnlyLastLevelText =
    "Only the last folder of the path is made: the folders above it must exist.";
inline constexpr std::string_view kMemoryErrorText = "Memory Allocation Error";
inline constexpr std::string_view kWriteErrorText = "File Write Error. The disk might be full.";
inline constexpr std::string_view kUnsafeNameText = "Unsafe file name in segment header";
inline constexpr std::string_view kOverSegmentText = "The rebuilt file would replace a segment";
inline constexpr std::string_view kOverSourceText = "The output would replace the source file";
inline constexpr std::string_view kTooLargeText = "File too large to split";
inline constexpr std::string_view kDamagedCountText = "The first file's header is damaged.";
inline constexpr std::string_view kNoMediaVolumesText = "No recovery volumes for this set:";
inline constexpr std::string_view kSplitWithoutVolumesText = "Split without them?";
inline constexpr std::string_view kMediumPerSegmentText = "Each segment goes to its own medium.";
inline constexpr std::string_view kSplitToAFolderText = "Split to a folder to have them.";
// Reasons of failures the system gives no words for.
inline constexpr std::string_view kEndsEarlyText = "the file ends before its data does";
inline constexpr std::string_view kNotAFolderText = "a file of that name is in the way";
inline constexpr std::string_view kNoReasonText = "the system gave no reason";
inline constexpr std::string_view kNotAFileText = "a device or a pipe, not a file";

// Asks for the next medium (firstLine empty) or, after a failed read, whether to retry.
// In quiet mode nothing is asked and the job is abandoned.
void askMediaReady(JobContext& context, std::string_view firstLine);
// A segment of a join that cannot be opened (missing, on a medium not yet inserted, held
// by another job): asks whether to try again, naming the segment and the system's reason.
// A quiet job has nobody to insert a medium: it says the same and ends as a failed read,
// never as a question answered Cancel.
void askForSegment(JobContext& context, const std::string& path);
// A split with a medium per segment makes no recovery volumes: they are computed from
// every finished segment, and each one has left on its medium before the next is
// written. Asks whether to split without the volumes the settings ask for; a quiet job
// (which never has a medium per segment) goes on.
void askSplitWithoutVolumes(JobContext& context);
// Asks before a file the job writes replaces an existing one, in quiet mode too; once
// answered Continue for all further files (on a terminal), the job asks no more.
void askOverwrite(JobContext& context, const std::string& path);
// Shows a set's description before it is joined; nothing in quiet mode.
void showDescription(JobContext& context, std::string_view text);
// Refuses a job that would do harm: shows why (quietly reported in quiet mode) and
// abandons it.
void refuseJob(JobContext& context, std::string_view reason);

// The last line of a failure's report: "path: reason", the reason in the system's words
// (lastSystemError) where it gave any, else `otherwise` (kNoReasonText when not given).
[[nodiscard]] std::string failureLine(Platform& platform, std::string_view path,
                                      std::string_view otherwise);
[[nodiscard]] std::string failureLine(Platform& platform, std::string_view path);

// Fatal reports: each ends the process through the platform, whose unfinished file (if
// any) goes with it. `reason` is the report's last line (failureLine).
[[noreturn]] void reportDirectoryError(JobContext& context, const std::string& reason);
[[noreturn]] void reportMemoryError(JobContext& context);
[[noreturn]] void reportWriteError(JobContext& context, const std::string& reason);

}  // namespace zarn
