#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "app/command_line.h"
#include "app/option_warnings.h"
#include "engine/job_context.h"

namespace zarn {

// Largest segment size an option may ask for, in KB.
inline constexpr std::uint32_t kMaxOptionSegmentKB = 100000;

// Runs the job armed in the record and returns once it has ended.
using ArmedJobRunner = std::function<void()>;

// Applies the command-line options /i=, /o=, /q, /s=, /r= and /v= in the order they appear, from
// argument 1 on, up to the first argument that is missing, empty or unreadable. An /i=
// is inspected as soon as it is met, so its place among the others matters. A set with
// recovery files is checked and repaired there and then, as a job that runJob runs (with
// its progress); without one, on this thread inside the inspection. Every argument that is
// ignored or read otherwise than written is told to `warnings` as it is met.
void readOptions(JobContext& context, const ArgumentSource& arguments,
                 const ArmedJobRunner& runJob = {}, const OptionWarnings& warnings = {});

// The segment size an /s= value asks for, bounded to 1 ... 100000 KB.
[[nodiscard]] std::uint32_t segmentSizeFromOption(std::string_view value);

// The recovery volumes an /r= value asks for, bounded to 0 ... kMaxRecoveryVolumes.
[[nodiscard]] std::uint32_t recoveryVolumesFromOption(std::string_view value);

}  // namespace zarn
