#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/job_context.h"
#include "engine/job_display.h"

namespace zarn {

// Steps the split and the join share.

// The status text on the job's display; nothing without one.
void showStatus(JobDisplay* display, std::string_view text);
// A fresh WorkBuffer sized from segmentSizeKB, and the expanded key when scrambling is on.
void prepareBufferAndKey(JobContext& context, std::uint32_t segmentSizeKB);
// Whether path names the file of that identity (an existing file, by identity rather
// than by text, so links and other spellings of the same file count).
[[nodiscard]] bool namesFile(Platform& platform, const std::string& path,
                             const std::optional<FileIdentity>& identity);
// The one look at a path that the job is about to create: refuses the job when the path
// names the source, asks before another file of that name is replaced. False when the
// job was refused or abandoned.
[[nodiscard]] bool mayCreate(JobContext& context, const std::string& path,
                             const std::optional<FileIdentity>& source);
// Abandoned at a question, or asked to stop from outside: either way the job stops.
[[nodiscard]] inline bool isAbandoned(const JobRecord& job) {
    return job.currentResult() == ResultCode::Abandoned || job.stopRequested.load();
}

}  // namespace zarn
