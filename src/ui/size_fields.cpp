#include "ui/size_fields.h"

#include "ui/shared_controls.h"

namespace zarn::ui {

namespace {

void takePlan(JobRecord& job, const SizePlan& plan) {
    job.segmentSizeKB = plan.segmentSizeKB;
    job.segmentCount = plan.segmentCount;
}

}  // namespace

void planFromSizeField(JobRecord& job, Window& window) {
    const FieldHandlersOff off(job);
    const SizePlan plan =
        planFromSize(job.fileSize, fieldNumber(window, kSizeField), job.segmentSizeKB);
    takePlan(job, plan);
    // The field keeps the request (raised to its least); the evened-out size stays
    // unseen.
    if (plan.takenRequest) setFieldNumber(window, kSizeField, *plan.takenRequest);
    setFieldNumber(window, kCountField, job.segmentCount);
}

void planFromCountField(JobRecord& job, Window& window) {
    const FieldHandlersOff off(job);
    const SizePlan plan =
        zarn::planFromCount(job.fileSize, fieldNumber(window, kCountField), job.segmentCount);
    takePlan(job, plan);
    if (plan.takenRequest) setFieldNumber(window, kCountField, *plan.takenRequest);
    setFieldNumber(window, kSizeField, job.segmentSizeKB);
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
