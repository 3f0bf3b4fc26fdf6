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
inline constexpr std::string_view kMemoryErrorText = "Memory Allocation Error";
inline constexpr std::string_view kWriteErrorText = "File Write Error. The disk might be full.";
inline constexpr std::string_view kUnsafeNameText = "Unsafe file name in segment header";
inline constexpr std::string_view kOverSegmentText = "The rebuilt file would replace a segment";
inline constexpr std::string_view kOverSourceText = "The output would replace the source file";
inline constexpr std::string_view kTooLargeText = "File too large to split";

// Asks for the next medium (firstLine empty) or, after a failed read, whether to retry.
// In quiet mode nothing is asked and the job is abandoned.
void AskMediaReady(JobContext& context, std::string_view firstLine);
// Asks before a file the job writes replaces an existing one, in quiet mode too.
void AskOverwrite(JobContext& context, const std::string& path);
// Shows a set's description before it is joined; nothing in quiet mode.
void ShowDescription(JobContext& context, std::string_view text);
// Refuses a job that would do harm: shows why (not in quiet mode) and abandons it.
void RefuseJob(JobContext& context, std::string_view reason);

// Fatal reports: each ends the process through the platform.
[[noreturn]] void ReportDirectoryError(JobContext& context);
[[noreturn]] void ReportMemoryError(JobContext& context);
[[noreturn]] void ReportWriteError(JobContext& context);

}  // namespace zarn
