#include "app/start_up.h"

#include "app/batch_run.h"
#include "app/option_warnings.h"
#include "app/options.h"
#include "engine/input_inspection.h"
#include "persist/settings_file.h"

namespace zarn {

namespace {

std::string runningCopyText(Program& program) {
    std::string text = "another copy of Zarn is running";
    const std::string lock = program.platform.instanceLockName();
    if (!lock.empty()) text += " (it holds " + lock + ")";
    return text;
}

// A second start that the running copy did not answer says so, naming the lock.
HandOverReply handOverOrSay(Program& program) {
    const HandOverReply reply = handOverSecondStart(program);
    if (reply == HandOverReply::NoAnswer) {
        program.screen.printMessage("zarn: " + printableText(runningCopyText(program), false) +
                                    "\n");
    }
    return reply;
}

// The path a second start hands over: argument 1 when it is a path and nothing follows
// it. Nothing when the command line is empty; false when it is anything else.
bool handedPath(const ArgumentSource& arguments, std::string& path) {
    path.clear();
    std::string first;
    const ArgumentStatus status = arguments.argument(1, first);
    if (status == ArgumentStatus::NoSuchArgument) return true;
    std::string second;
    // What the options would read as an option, known or not, is none.
    if (status != ArgumentStatus::Found || isOptionArgument(first) ||
        unknownArgumentWarning(1, first).has_value() ||
        arguments.argument(2, second) != ArgumentStatus::NoSuchArgument) {
        return false;
    }
    path = std::move(first);
    return true;
}

}  // namespace

HandOverReply handOverSecondStart(Program& program) {
    std::string path;
    if (!handedPath(program.arguments, path)) return HandOverReply::NoAnswer;
    const HandOverReply reply = program.platform.handOverToRunningCopy(path);
    const std::string shown = printableText(path, false);
    std::string message;
    switch (reply) {
        case HandOverReply::Loading:
            message = "zarn: handed " + shown + " to the Zarn window that is running";
            break;
        case HandOverReply::Busy:
            message = "zarn: the Zarn window that is running is busy with a job or a question; " +
                      shown + " was not loaded (open it again once that has ended)";
            break;
        case HandOverReply::Refused:
            message = "zarn: the Zarn window that is running cannot load " + shown;
            break;
        case HandOverReply::Shown:
            message = "zarn: " + printableText(runningCopyText(program), false) +
                      "; its window was brought to the front";
            break;
        case HandOverReply::NoAnswer:
            return reply;
    }
    program.screen.printMessage(message + "\n");
    return reply;
}

ExitReason exitReasonAfterHandOver(HandOverReply reply) {
    return reply == HandOverReply::Loading ? ExitReason::Finished : ExitReason::AlreadyRunning;
}

InstanceClaim claimInstanceForWindow(Program& program) {
    if (program.platform.instanceScope() == InstanceScope::EveryStart ||
        program.platform.claimSingleInstance()) {
        return {true, HandOverReply::NoAnswer};
    }
    return {false, handOverOrSay(program)};
}

StartUpOutcome startUp(Program& program) {
    // A second copy leaves before it touches anything. Where only the window needs the
    // lock, batch jobs, which never write the settings, run side by side.
    if (program.platform.instanceScope() == InstanceScope::EveryStart) {
        if (!program.platform.claimSingleInstance()) {
            return {AfterStartUp::EndProcess, exitReasonAfterHandOver(handOverOrSay(program))};
        }
    }

    program.folders = selectFolders(program.platform);
    if (loadSettings(program.platform, program.folders.dataFolder, program.settings) ==
        SettingsSource::IgnoredFile) {
        program.screen.printMessage(
            "zarn: warning: " +
            printableText(program.folders.dataFolder + kSettingsFileName, false) +
            ": not a whole settings file (ZARN1500 and 50 bytes expected); ignored, the "
            "defaults hold\n");
    }
    // An installed copy's association came with its package or installer, and is taken
    // away with it; writing it again per user would outlive an uninstall. A portable
    // copy writes it at every start, so that a moved program is picked up; what that
    // means differs per system, and each platform ignores its own failures.
    if (program.folders.copy == CopyKind::Portable) {
        program.platform.registerFileAssociation(program.folders.programFolder);
    }

    program.job.outputFolder = program.platform.desktopFolder();
    program.job.segmentSizeKB = kDefaultSegmentSizeKB;

    JobContext context = program.jobContext();
    // Warnings go out as each argument is met, before any job runs, with /q too.
    readOptions(
        context, program.arguments, [&program] { runWatchedJob(program); },
        [&program](const std::string& line) {
            program.screen.printMessage("zarn: warning: " + printableText(line, false) + "\n");
        });

    // A Verify ends with 0 when every segment is intact, else with 1.
    if (!program.job.verifyPath.empty() || program.job.inputReady) {
        return {AfterStartUp::EndProcess, runBatch(program)};
    }
    // A set whose segment 1 could not be rebuilt from its recovery files has said why.
    if (program.job.currentResult() == ResultCode::RepairFailed ||
        program.job.currentResult() == ResultCode::WriteFailed ||
        program.job.currentResult() == ResultCode::Abandoned) {
        return {AfterStartUp::EndProcess, exitReasonForResult(program.job.result.load())};
    }

    // Without a ready input /q has done nothing.
    program.job.quiet = false;
    return {AfterStartUp::OpenMainWindow, ExitReason::Finished};
}

}  // namespace zarn
