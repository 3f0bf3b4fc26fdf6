#include "ui/size_fields.h"

#include "ui/shared_controls.h"

namespace zarn::ui {

namespace {

void takePlan(JobRecord& job, const SizePlan& plan) {
    job.segmentSizeKB = plan.segmentSizeKB;
    job.segmentCount = plan.segmentCount;
}

// The request as the plan took it goes back into the field it was typed into, but what
// the user types must stay as typed. A request raised to its least while the field has
// the focus (an empty field, a first digit) is the user on the way to a larger number:
// writing it would put digits in front of the next one typed, so the field keeps its
// text, as it would once the user stops there (the request it leaves then equals the
// value the job holds). A request held down to its most is shown at once, since further
// digits could only make it larger.
void showTakenRequest(Window& window, int id, std::uint32_t typed, std::uint32_t taken) {
    if (taken > typed && window.hasFocus(id)) return;
    showFieldNumber(window, id, taken);
}

}  // namespace

void planFromSizeField(JobRecord& job, Window& window) {
    const FieldHandlersOff off(job);
    const std::uint32_t typed = fieldNumber(window, kSizeField);
    const SizePlan plan = planFromSize(job.fileSize, typed, job.segmentSizeKB);
    takePlan(job, plan);
    // The field keeps the request (raised to its least); the evened-out size stays
    // unseen.
    if (plan.takenRequest) showTakenRequest(window, kSizeField, typed, *plan.takenRequest);
    showFieldNumber(window, kCountField, job.segmentCount);
}

void planFromCountField(JobRecord& job, Window& window) {
    const FieldHandlersOff off(job);
    const std::uint32_t typed = fieldNumber(window, kCountField);
    const SizePlan plan = zarn::planFromCount(job.fileSize, typed, job.segmentCount);
    takePlan(job, plan);
    if (plan.takenRequest) showTakenRequest(window, kCountField, typed, *plan.takenRequest);
    showFieldNumber(window, kSizeField, job.segmentSizeKB);
}

void planFromChosenCount(JobRecord& job, Window& window, std::uint32_t count) {
    {
        const FieldHandlersOff off(job);
        job.segmentCount = count;
        setFieldNumber(window, kCountField, count);
    }
    planFromCountField(job, window);
}

PresetPlan choosePreset(JobRecord& job, Window& window, std::uint32_t presetIndex) {
    const FieldHandlersOff off(job);
    const PresetPlan plan = presetSize(job.fileSize, presetIndex);
    if (plan.oneSegment) setFieldNumber(window, kCountField, 1);
    return plan;
}

}  // namespace zarn::ui
