/*
 * Helpers that replace the job's buffer and screen an output path, first against the source by
 * identity, then through the overwrite question.
 */
#include "engine/worker_steps.h"

#include "engine/prompts.h"
#include "engine/scrambler.h"
#include "engine/work_buffer.h"

namespace zarn {

void showStatus(JobDisplay* display, std::string_view text) {
    if (display != nullptr) display->showStatus(text);
}

void prepareBufferAndKey(JobContext& context, std::uint32_t segmentSizeKB) {
    // ensureWorkBuffer keeps an existing buffer whatever its size, so without this release a new
    // segment size would change nothing.
    releaseWorkBuffer(context.job);
    ensureWorkBuffer(context, segmentSizeKB);
    if (context.job.encrypt) expandKey(context);
}

bool namesFile(Platform& platform, const std::string& path,
               const std::optional<FileIdentity>& identity) {
    // Without a known identity nothing matches, and mayCreate goes straight to the overwrite
    // question.
    if (!identity) return false;
    const std::optional<FileIdentity> other = platform.identityOf(path);
    return other && *other == *identity;
}

bool mayCreate(JobContext& context, const std::string& path,
               const std::optional<FileIdentity>& source) {
    if (namesFile(context.platform, path, source)) {
        refuseJob(context, kOverSourceText);
        return false;
    }
    // Asks about anything there, a link that leads nowhere too: it is replaced itself.
    askOverwrite(context, path);
    // The answer is read from the job's result, not from a return value.
    return !isAbandoned(context.job);
}

}  // namespace zarn
