#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/job_context.h"

namespace zarn {

// Turns the destination kind and the text of a window's output field into
// job.outputFolder. Returns what the output field is to show when the resolution
// changed it, nothing when the field stays as it is.
[[nodiscard]] std::optional<std::string> resolveOutputFolder(JobContext& context,
                                                             std::string_view outputField);
// The same for a job without a window: job.outputFolder gets a separator and the bare
// source name appended.
void resolveBatchOutputFolder(JobContext& context);

// The name of the folder "named after" a source: the name without its extension, made
// safe the same way on every system. A name that would leave the folder it is put in
// ("", ".", "..") or that Windows would silently change (a trailing dot or space) gets
// each trailing dot and space replaced by "_", and an empty one becomes "_".
[[nodiscard]] std::string folderNameFor(const std::string& sourceName);

}  // namespace zarn
