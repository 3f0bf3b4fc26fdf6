#include "engine/prompts.h"

#include <cstdlib>
#include <string>

namespace zarn {

namespace {

struct Lines {
    std::string_view line1 = {};
    std::string_view line2 = {};
    std::string_view line3 = {};
    std::string_view line4 = {};
    std::string_view reason = {};
};

void fill(NoticeState& notice, NoticeMode mode, Lines lines) {
    notice.reset();
    notice.mode = mode;
    notice.line1 = lines.line1;
    notice.line2 = lines.line2;
    notice.line3 = lines.line3;
    notice.line4 = lines.line4;
    notice.reason = lines.reason;
}

NoticeAnswer raise(JobContext& context, NoticeMode mode, Lines lines) {
    fill(context.notice, mode, lines);
    context.notices.run(context.notice);
    return context.notice.answer;
}

// A quiet job asks nothing and waits for nobody, but its errors and refusals are still
// told where that holds nothing up.
void tell(JobContext& context, Lines lines) {
    if (!context.job.quiet) {
        raise(context, NoticeMode::Plain, lines);
        return;
    }
    fill(context.notice, NoticeMode::Plain, lines);
    context.notices.report(context.notice);
}

// Ends the process. The platform's endProcess never returns, but the compiler cannot see
// that through a virtual call; should one ever come back, going on would be worse.
[[noreturn]] void endWith(JobContext& context, ExitReason reason) {
    context.platform.endProcess(reason);
    std::abort();
}

void askToGoOn(JobContext& context, Lines lines) {
    // Only an explicit "Continue" lets the job go on: a notice that closed any other
    // way must not replace a file or skip a medium.
    fill(context.notice, NoticeMode::Confirm, lines);
    context.notice.giveUpWhen = &context.job.stopRequested;
    context.notices.run(context.notice);
    if (context.notice.answer != NoticeAnswer::Continue) {
        context.job.setResult(ResultCode::Abandoned);
    }
}

}  // namespace

void askMediaReady(JobContext& context, std::string_view firstLine) {
    if (context.job.quiet) {
        context.job.setResult(ResultCode::Abandoned);
        return;
    }
    askToGoOn(context, {.line1 = firstLine, .line2 = kMediaReadyText});
}

void askForSegment(JobContext& context, const std::string& path) {
    // The full path: the segment is looked for where the set is, whatever folder the
    // program runs in.
    const int code = lastSystemError();
    const std::string full = context.platform.fullPathOf(path);
    noteSystemError(code);
    const std::string reason = failureLine(context.platform, full);
    const std::string which = "Segment " + std::to_string(context.job.currentSegment) + " of " +
                              std::to_string(context.job.segmentCount) + " cannot be opened.";
    if (context.job.quiet) {
        tell(context, {.line1 = kFileReadErrorText, .line2 = which, .reason = reason});
        endWith(context, ExitReason::TransferError);
    }
    askToGoOn(
        context,
        {.line1 = kFileReadErrorText, .line2 = kMediaReadyText, .line3 = which, .reason = reason});
}

void askSplitWithoutVolumes(JobContext& context) {
    if (context.job.quiet) return;
    askToGoOn(context, {.line1 = kNoMediaVolumesText,
                        .line2 = kSplitWithoutVolumesText,
                        .line3 = kMediumPerSegmentText,
                        .line4 = kSplitToAFolderText});
}

void askOverwrite(JobContext& context, const std::string& path) {
    if (!context.platform.fileExists(path) || context.job.overwriteAll) return;
    fill(context.notice, NoticeMode::Confirm,
         {.line1 = kFileExistsText, .line2 = kOverwriteText, .line4 = path});
    context.notice.offersForAll = true;
    context.notice.answeredForAll = false;
    context.notice.giveUpWhen = &context.job.stopRequested;
    context.notices.run(context.notice);
    if (context.notice.answer != NoticeAnswer::Continue) {
        context.job.setResult(ResultCode::Abandoned);
        return;
    }
    if (context.notice.answeredForAll) context.job.overwriteAll = true;
}

void showDescription(JobContext& context, std::string_view text) {
    if (context.job.quiet) return;
    raise(context, NoticeMode::TextView, {.line1 = text});
}

void refuseJob(JobContext& context, std::string_view reason) {
    tell(context, {.line2 = reason});
    context.job.setResult(ResultCode::Abandoned);
}

std::string failureLine(Platform& platform, std::string_view path, std::string_view otherwise) {
    const int code = lastSystemError();
    return std::string(path) + ": " +
           (code != 0 ? platform.errorText(code) : std::string(otherwise));
}

// Not a default argument: the constant would then be copied into every caller's binary,
// the program's and the window module's beside the core library's own.
std::string failureLine(Platform& platform, std::string_view path) {
    return failureLine(platform, path, kNoReasonText);
}

void reportDirectoryError(JobContext& context, const std::string& reason) {
    tell(context, {.line2 = kDirectoryErrorText, .line3 = kOnlyLastLevelText, .reason = reason});
    // Not the code of a finished job: a script must be able to tell that nothing was made.
    endWith(context, ExitReason::DirectoryError);
}

void reportMemoryError(JobContext& context) {
    raise(context, NoticeMode::Plain, {.line2 = kMemoryErrorText});
    endWith(context, ExitReason::MemoryError);
}

void reportWriteError(JobContext& context, const std::string& reason) {
    raise(context, NoticeMode::Plain, {.line2 = kWriteErrorText, .reason = reason});
    endWith(context, ExitReason::TransferError);
}

}  // namespace zarn
