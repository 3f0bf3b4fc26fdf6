#include "engine/join_plan.h"

#include "engine/segment_format.h"
#include "planning/segment_count.h"

namespace zarn {

JoinPlan planJoin(const JoinRequest& request, const SettingsRecord& settings) {
    JoinPlan plan;
    // Every loop of a join runs over the count; a set cannot number more than 9999.
    plan.countValid = request.segmentCount != 0 && request.segmentCount <= kMaxSegments;
    if (!plan.countValid) return plan;
    plan.segmentSizeKB = request.segmentSizeKB == 0 ? 1 : request.segmentSizeKB;
    // The name comes from the set, and a set can come from anyone: it may name a file in
    // the output folder and nowhere else.
    plan.fileName = safeSourceName(request.storedName, request.separator);
    if (plan.fileName) plan.segmentPrefix = plan.fileName->substr(0, 4);
    plan.checking = settings.useChecksum != 0;
    plan.checksWholeFile = plan.checking && request.hasIntegrityRecord;
    plan.unscrambleSizeKB = request.encrypt ? plan.segmentSizeKB : 0;
    return plan;
}

}  // namespace zarn
