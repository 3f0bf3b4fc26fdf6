#include "engine/worker_steps.h"

#include "engine/prompts.h"
#include "engine/scrambler.h"
#include "engine/work_buffer.h"

namespace zarn {

void showStatus(JobDisplay* display, std::string_view text) {
    if (display != nullptr) display->showStatus(text);
}

void prepareBufferAndKey(JobContext& context, std::uint32_t segmentSizeKB) {
    ReleaseWorkBuffer(context.job);
    EnsureWorkBuffer(context, segmentSizeKB);
    if (context.job.encrypt) ExpandKey(context);
}

bool namesFile(Platform& platform, const std::string& path,
               const std::optional<FileIdentity>& identity) {
    if (!identity) return false;
    const std::optional<FileIdentity> other = platform.identityOf(path);
    return other && *other == *identity;
}

bool mayCreate(JobContext& context, const std::string& path,
               const std::optional<FileIdentity>& source) {
    const std::optional<FileIdentity> there = context.platform.identityOf(path);
    if (!there) return true;
    if (source && *there == *source) {
        RefuseJob(context, kOverSourceText);
        return false;
    }
    AskOverwrite(context, path);
    return !isAbandoned(context.job);
}

}  // namespace zarn
