#include "app/start_up.h"

#include "app/batch_run.h"
#include "app/options.h"
#include "persist/settings_file.h"

namespace zarn {

namespace {

bool claimInstance(Program& program) {
    if (program.platform.claimSingleInstance()) return true;
    std::string message = "zarn: another copy of Zarn is running";
    const std::string lock = program.platform.instanceLockName();
    if (!lock.empty()) message += " (it holds " + lock + ")";
    program.screen.printMessage(printableText(message, false) + "\n");
    return false;
}

}  // namespace

bool claimInstanceForWindow(Program& program) {
    if (program.platform.instanceScope() == InstanceScope::EveryStart) return true;
    return claimInstance(program);
}

StartUpOutcome startUp(Program& program) {
    // A second copy leaves before it touches anything. Where only the window needs the
    // lock, batch jobs, which never write the settings, run side by side.
    if (program.platform.instanceScope() == InstanceScope::EveryStart && !claimInstance(program)) {
        return {AfterStartUp::EndProcess, ExitReason::AlreadyRunning};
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
