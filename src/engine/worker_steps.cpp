#include "engine/worker_steps.h"

#include "engine/scrambler.h"
#include "engine/work_buffer.h"
#include "platform/window.h"

namespace zarn {

void showStatus(Window* owner, std::string_view text) {
    if (owner != nullptr) owner->setCaption(text);
}

void prepareBufferAndKey(JobContext& context, Window* owner, std::uint32_t segmentSizeKB) {
    ReleaseWorkBuffer(context.job);
    EnsureWorkBuffer(context, owner, segmentSizeKB);
    if (context.job.encrypt) ExpandKey(context);
}

bool namesFile(Platform& platform, const std::string& path,
               const std::optional<FileIdentity>& identity) {
    if (!identity) return false;
    const std::optional<FileIdentity> other = platform.identityOf(path);
    return other && *other == *identity;
}

}  // namespace zarn
