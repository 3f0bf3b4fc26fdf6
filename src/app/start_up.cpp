#include "app/start_up.h"

#include "app/batch_run.h"
#include "app/options.h"
#include "engine/output_resolution.h"
#include "persist/file_association.h"
#include "persist/settings_file.h"

namespace zarn {

StartUpOutcome startUp(Program& program) {
    // A second copy leaves before it touches anything.
    if (!program.platform.claimSingleInstance()) {
        return {AfterStartUp::EndProcess, ExitReason::AlreadyRunning};
    }

    program.folders = selectFolders(program.platform);
    loadSettings(program.platform, program.folders.dataFolder, program.settings);
    // An installed copy's association came with its package or installer, and is taken
    // away with it; writing it again per user would outlive an uninstall.
    if (program.folders.copy == CopyKind::Portable) {
        registerFileAssociation(program.platform, program.folders.programFolder);
    }

    program.job.outputFolder = program.platform.desktopFolder();
    program.job.segmentSizeKB = kDefaultSegmentSizeKB;

    JobContext context = program.jobContext();
    readOptions(context, program.arguments);

    if (program.job.inputReady) return {AfterStartUp::EndProcess, runBatch(program)};

    // Without a ready input /q has done nothing.
    program.job.quiet = false;
    return {AfterStartUp::OpenMainWindow, ExitReason::Finished};
}

}  // namespace zarn
