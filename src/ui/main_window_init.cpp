#include <array>

#include "ui/main_window.h"
#include "ui/main_window_table.h"

namespace zarn::ui {

bool takeFirstArgument(const ArgumentReader& arguments, std::string& path) {
    const bool found = arguments(1, path);
    if (found && !isOptionArgument(path)) return true;
    // A batch input that did not load opens the window; its option is not tried again.
    if (found) path.clear();
    return false;
}

MainWindow::MainWindow(MainWindowPorts ports)
    : window_(ports.window),
      notices_(ports.notices, &ports.window),
      context_{ports.context.platform, notices_,
               ports.context.notice,   ports.context.job,
               ports.context.settings, ports.context.options},
      host_(ports.host),
      folders_(ports.folders),
      arguments_(std::move(ports.arguments)),
      wizard_(ports.wizard) {}

MainWindow::~MainWindow() = default;

// The controls exist, but the window is not running its message loop yet: the real work
// waits for the first tick, when notices and the wizard can run.
void MainWindow::onCreate() {
    window_.startTimer(kInitTimer, kInitTimerMilliseconds);
}

void MainWindow::onTimer(int timerId) {
    if (timerId == kInitTimer) {
        window_.stopTimer(kInitTimer);
        initialise();
    } else if (timerId == kJobTimer) {
        jobTick();
    } else if (timerId == kHandOverTimer) {
        takeHandedPath();
    }
}

void MainWindow::initialise() {
    JobRecord& job = context_.job;
    const SettingsRecord& settings = context_.settings;

    // A load attempt of a file that is not there: the displays read "nothing loaded" and
    // every option control is off.
    window_.setItemText(kFileField, "None Selected");
    window_.setItemText(kOutputField, context_.platform.desktopFolder());

    // Nothing plans while no input is ready, so these are shown as they are; the first
    // load replaces them.
    job.segmentCount = 2;
    job.segmentSizeKB = 921;
    job.fileSize &= 0xFFFFFFFF00000000u;
    setFieldNumber(window_, kCountField, 2);
    setFieldNumber(window_, kSizeField, 900);

    host_.setButtonIcon(window_, kAboutButton, kHourglassIcon);
    fillLists();
    window_.setRange(kCountSpinner, kCountSpinnerLow, kSpinnerHigh);
    window_.setRange(kSizeSpinner, kSizeSpinnerLow, kSpinnerHigh);
    window_.setRange(kRecoverySpinner, 0, kMaxRecoveryVolumes);
    setFieldNumber(window_, kRecoveryField, settings.recoveryVolumes);
    window_.checkItem(kUseChecksumBox, settings.useChecksum != 0);
    window_.checkItem(kUseDescriptionBox, settings.useDescription != 0);
    window_.setItemText(kChecksumField, "0");
    host_.resetSystemMenu(window_, kOnTopToggleCommand, kOnTopToggleText);
    host_.createTooltipWindow(window_);
    registerTooltips();

    if (settings.destinationKind == DestinationKind::Floppy) {
        job.promptPerSegment = true;
    }

    // A segment opened from the shell arrives as the first argument and becomes a join.
    // An option is no path: a batch input that did not load is not tried a second time.
    if (arguments_ && takeFirstArgument(arguments_, job.inputPath)) {
        if (job.inputPath.size() > kMaxFieldText) job.inputPath.resize(kMaxFieldText);
        loadInput();
    }
    initialised_ = true;

    // Not over a job that rebuilds the set just loaded: the wizard works on the same records.
    if (context_.settings.wizardAtStart != 0 && job.currentPhase() == JobPhase::Idle) {
        runWizardInstead();
    }
}

void MainWindow::fillLists() {
    const SettingsRecord& settings = context_.settings;
    window_.fillList(kPresetList, presetListEntries());
    window_.selectListItem(kPresetList, kInitialPreset);
    window_.fillList(kRebuildMethodList, rebuildMethodEntries());
    window_.selectListItem(kRebuildMethodList, static_cast<int>(settings.rebuildMethod));
    window_.fillList(kDestinationList, destinationEntries());
    window_.selectListItem(kDestinationList, static_cast<int>(settings.destinationKind));
    window_.fillList(kMemoryList, memoryEntries());
    window_.selectListItem(kMemoryList, static_cast<int>(settings.memoryMode));
}

void MainWindow::registerTooltips() {
    for (const Tooltip& tooltip : mainWindowTooltips()) {
        window_.setTooltip(tooltip.id, tooltip.text);
    }
}

}  // namespace zarn::ui
