#pragma once

#include <cstdint>

#include "engine/job_record.h"
#include "planning/size_planner.h"
#include "ui/window.h"

namespace zarn::ui {

// The size and count fields, which the main window and the wizard's method page share
// (the same ids on both): planning from either, and the guard that keeps the window's
// own writes to them from setting off their handlers.

// While it lives, the job's ready flag is clear: the fields' handlers act only while it
// is set, so what the window writes meanwhile is not planned again. The flag is set at
// the end, as every writer works on a loaded input.
class FieldHandlersOff {
public:
    explicit FieldHandlersOff(JobRecord& job) : job_(job) { job_.inputReady = false; }
    ~FieldHandlersOff() { job_.inputReady = true; }
    FieldHandlersOff(const FieldHandlersOff&) = delete;
    FieldHandlersOff& operator=(const FieldHandlersOff&) = delete;

private:
    JobRecord& job_;
};

// The size field changed: plans the count from it, into the job and the count field.
void planFromSizeField(JobRecord& job, Window& window);
// The count field changed: plans the size from it, into the job and the size field.
void planFromCountField(JobRecord& job, Window& window);
// A count chosen elsewhere (the slider): into the count field, then planned as typed.
void planFromChosenCount(JobRecord& job, Window& window, std::uint32_t count);
// A preset chosen: its plan, with 1 in the count field when the file fits one segment
// of it. The caller writes the size, whose handler then plans the count.
[[nodiscard]] PresetPlan choosePreset(JobRecord& job, Window& window, std::uint32_t presetIndex);

}  // namespace zarn::ui
