#include "app/batch_run.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "app/standard_output.h"
#include "app/terminal_progress.h"
#include "app/terminal_screen.h"
#include "engine/integrity_check.h"
#include "engine/worker.h"
#include "planning/size_planner.h"

namespace zarn {

namespace {

constexpr unsigned kProgressRedrawMilliseconds = 500;
constexpr std::uint32_t kFinishedNoticeSeconds = 10;
// How long the end of a job may wait for its worker routine to return.
constexpr unsigned kWorkerReturnMilliseconds = 1000;

bool jobHasEnded(const JobRecord& job) {
    return job.result.load() != 0 || job.currentPhase() == JobPhase::Done;
}

// What a worker thread shares with the thread that watches it. Held by both, so it
// stays valid however the two end.
struct WatchedJob {
    std::atomic<bool> workerReturned{false};
};

void watchJob(Program& program, const WatchedJob& watched) {
    JobRecord& job = program.job;
    const bool showProgress = program.screen.errorIsTerminal();
    const auto started = std::chrono::steady_clock::now();
    const auto showReading = [&] {
        const auto elapsed = std::chrono::steady_clock::now() - started;
        ProgressReading reading;
        static_cast<JobProgressReading&>(reading) = job.readProgress();
        reading.elapsedMilliseconds = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
        program.screen.showProgressLine(progressLineText(reading));
    };
    // The first line waits for the first poll: drawn as the job starts, it would show
    // nothing done and no rate for a whole redraw, however fast the job runs.
    unsigned sinceRedraw = kProgressRedrawMilliseconds - kBatchPollMilliseconds;

    for (;;) {
        if (jobHasEnded(job)) break;
        if (showProgress && sinceRedraw >= kProgressRedrawMilliseconds) {
            showReading();
            sinceRedraw = 0;
        }
        program.platform.sleepMilliseconds(kBatchPollMilliseconds);
        sinceRedraw += kBatchPollMilliseconds;
    }
    // The line stays as the job left it, ended, whichever way the job ended.
    if (showProgress) showReading();
    program.screen.endProgressLine();

    // The end shows in phase or result before the worker's last steps (releasing memory,
    // closing files) are done. Give it a moment to finish them, so that the records it
    // still touches are not torn down under it. A job that did not finish is taking back
    // what it made, which takes as long as it takes: the process ends only after it (a
    // second interrupt ends it at once).
    const bool unfinished = job.currentPhase() != JobPhase::Done || job.stopRequested.load();
    for (unsigned waited = 0;
         !watched.workerReturned.load() && (unfinished || waited < kWorkerReturnMilliseconds);
         waited += 10) {
        program.platform.sleepMilliseconds(10);
    }
}

// How the job was stopped from outside, if it was, for the line that reports its end.
std::string_view stopWord(int signalNumber) {
    switch (signalNumber) {
        case 0:
            return "Cancelled";
        case kStopByHangUp:
            return "Hung up";
        case kStopByTermination:
            return "Terminated";
        default:
            return "Interrupted";
    }
}

// The closing notice. Quiet leaves out the one that says all went well, never the one
// that says the rebuilt file is not the one that was split.
void reportEnd(Program& program) {
    const std::uint32_t result = program.job.result.load();
    if (result >= 10) return;
    const char* text = nullptr;
    const bool failed = result == static_cast<std::uint32_t>(ResultCode::ChecksumFailed);
    if (result == static_cast<std::uint32_t>(ResultCode::Finished)) text = "Finished";
    if (failed) text = "CRC Failed";
    if (text == nullptr || (program.job.quiet && !failed)) return;
    program.notice.reset();
    program.notice.mode = NoticeMode::Plain;
    program.notice.line2 = text;
    program.notice.line3 = std::string(checksumFailureHint(program.job));
    if (program.job.quiet) {
        program.notices.report(program.notice);
        return;
    }
    program.notice.autoCloseSeconds = kFinishedNoticeSeconds;
    program.notices.run(program.notice);
}

}  // namespace

ExitReason exitReasonForResult(std::uint32_t result) {
    switch (static_cast<ResultCode>(result)) {
        case ResultCode::Finished:
            return ExitReason::Finished;
        case ResultCode::ChecksumFailed:
            return ExitReason::ChecksumFailed;
        case ResultCode::RepairFailed:
            return ExitReason::RepairFailed;
        case ResultCode::WriteFailed:
            return ExitReason::TransferError;
        case ResultCode::MemoryError:
            return ExitReason::MemoryError;
        case ResultCode::Abandoned:
            return ExitReason::Abandoned;
    }
    // The worker leaves no other result; should one appear, the job did not finish.
    return ExitReason::Abandoned;
}

ExitReason exitReasonAfterJob(const JobRecord& job, const Platform& platform) {
    const bool stoppedFromOutside = job.stopRequested.load() && platform.stopRequestSignal() != 0;
    if (stoppedFromOutside && job.currentResult() == ResultCode::Abandoned) {
        return ExitReason::Interrupted;
    }
    return exitReasonForResult(job.result.load());
}

ExitReason runBatch(Program& program) {
    JobRecord& job = program.job;
    // A Verify's report is its answer, and the exit status its outcome.
    const bool verifying = !job.verifyPath.empty();
    if (job.splitMode && !verifying) {
        const SizePlan plan = planFromSize(job.fileSize, job.segmentSizeKB, job.segmentSizeKB);
        job.segmentSizeKB = plan.segmentSizeKB;
        job.segmentCount = plan.segmentCount;
    }
    // The file of a join can go to standard output; segments cannot.
    std::string holding;
    if (job.toStandardOutput) {
        if (job.splitMode || verifying) {
            program.screen.printMessage(
                "zarn: /o=-: only a join writes its file to standard output; nothing done\n");
            return ExitReason::Abandoned;
        }
        holding = makeHoldingFolder(program);
        if (holding.empty()) return ExitReason::DirectoryError;
        job.outputFolder = holding;
    }
    program.platform.routeStopRequests(job.stopRequested, job.phase);
    job.setPhase(JobPhase::Armed);
    runWatchedJob(program, holding.empty()
                               ? nullptr
                               : std::make_shared<HoldingFolderPlatform>(program, holding));
    // The file goes out checked or not: a mismatch ends with its status all the same, as
    // a join into a folder keeps the file it made.
    const bool sent = holding.empty() || job.currentPhase() != JobPhase::Done ||
                      sendRebuiltFile(program, holding);
    if (!holding.empty()) removeHoldingFolder(program, holding);
    if (!sent) return ExitReason::TransferError;
    const int stopSignal = job.stopRequested.load() ? program.platform.stopRequestSignal() : 0;
    // A job that did not finish says what it took back, in quiet mode too: it is the one
    // line that tells what is left of it.
    if (!job.takenBack.empty() || stopSignal != 0) {
        std::string line = "zarn: " + std::string(stopWord(stopSignal));
        if (!job.takenBack.empty()) line += ": " + printableText(job.takenBack, false);
        program.screen.printMessage(line + "\n");
    }
    if (!verifying && stopSignal == 0) reportEnd(program);
    return exitReasonAfterJob(job, program.platform);
}

void runWatchedJob(Program& program, const std::shared_ptr<Platform>& jobPlatform) {
    const auto runOnce = [&program](Platform* through) {
        JobContext context{through != nullptr ? *through : program.platform,
                           program.notices,
                           program.notice,
                           program.job,
                           program.settings,
                           program.options};
        runJob(context, nullptr);
    };
    if (program.job.quiet) {
        runOnce(jobPlatform.get());
        return;
    }
    auto watched = std::make_shared<WatchedJob>();
    program.platform.startThread([runOnce, jobPlatform, watched] {
        runOnce(jobPlatform.get());
        watched->workerReturned = true;
    });
    watchJob(program, *watched);
}

}  // namespace zarn
