#include "engine/worker_steps.h"

#include "engine/scrambler.h"
#include "engine/work_buffer.h"

namespace zarn {

void showStatus(JobDisplay* display, std::string_view text) {
    if (display != nullptr) display->showStatus(text);
}

void prepareBufferAndKey(JobContext& context, std::uint32_t segmentSizeKB) {
    releaseWorkBuffer(context.job);
    ensureWorkBuffer(context, segmentSizeKB);
    if (context.job.encrypt) expandKey(context);
}

bool namesFile(Platform& platform, const std::string& path,
               const std::optional<FileIdentity>& identity) {
    if (!identity) return false;
    const std::optional<FileIdentity> other = platform.identityOf(path);
    return other && *other == *identity;
}

}  // namespace zarn
