#pragma once

#include <string>

#include "engine/job_context.h"

namespace zarn {

class Window;

// Turns the destination kind and the window's output field into job.outputFolder.
// With no window it appends a separator and the bare source name.
void OutputResolution(JobContext& context, Window* window);

// The user's Desktop folder, or empty when it cannot be read.
[[nodiscard]] std::string DesktopFolder(Platform& platform);

}  // namespace zarn
