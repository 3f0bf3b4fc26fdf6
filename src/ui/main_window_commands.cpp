#include <array>

#include "engine/checksum.h"
#include "persist/settings_file.h"
#include "text/text_routines.h"
#include "ui/main_window.h"
#include "ui/main_window_table.h"
#include "ui/output_field.h"
#include "ui/recovery_field.h"
#include "ui/size_fields.h"

namespace zarn::ui {

namespace {

bool isIdle(const JobRecord& job) {
    return job.currentPhase() == JobPhase::Idle;
}

bool belowArmed(const JobRecord& job) {
    return job.phase.load() < static_cast<std::uint32_t>(JobPhase::Armed);
}

std::string clipped(std::string text) {
    if (text.size() > kMaxFieldText) text.resize(kMaxFieldText);
    return text;
}

constexpr std::array<FileFilter, 2> kOpenFilters{{{"All Files", "*.*"}, {"Zarn Files", "*.Zrn"}}};

// A list's selection as a settings value, the lists being in the order of their
// enumerations; a list without one keeps the stored value.
template <typename Choice>
void storeSelection(const Window& window, int id, Choice& field) {
    const int selected = window.selectedListItem(id);
    if (selected >= 0) field = static_cast<Choice>(selected);
}

// The guide lies beside the program; an installed Linux copy keeps it in its share
// folder, since bin/ holds programs only.
std::string guidePath(Platform& platform, const Folders& folders) {
    std::string beside = folders.programFolder + std::string(kReadMeName);
    if (platform.fileExists(beside)) return beside;
    std::string share = platform.installedShareFolder();
    if (share.empty()) return beside;
    if (share.back() != platform.pathSeparator()) share.push_back(platform.pathSeparator());
    share += kReadMeName;
    return platform.fileExists(share) ? share : beside;
}

}  // namespace

void MainWindow::onCommand(int id) {
    JobRecord& job = context_.job;
    switch (id) {
        case kStartButton:
            if (isIdle(job) && holdsInput()) startCommand();
            break;
        case kCancelButton:
            cancelCommand();
            break;
        case kHelpButton:
            context_.platform.openDocument(guidePath(context_.platform, folders_));
            break;
        case kAboutButton:
            runDialog([this] { host_.showAbout(window_); });
            break;
        case kInputChooseButton:
            if (isIdle(job)) chooseInputFile();
            break;
        case kFileField:
            if (isIdle(job)) fileFieldCommand();
            break;
        case kOutputChooseButton:
            if (isIdle(job)) runDialog([this] { chooseOutputFolder(context_, host_, window_); });
            break;
        case kOutputField:
            if (isIdle(job) && job.inputReady) outputFieldCommand();
            break;
        case kPresetList:
            if (isIdle(job) && job.inputReady) presetCommand();
            break;
        case kSizeField:
            if (belowArmed(job) && job.inputReady) planFromSizeField(job, window_);
            break;
        case kRebuildMethodList:
            // During a job the ready flag is set again, and the rules would switch the
            // controls back on that the job needs off.
            if (belowArmed(job)) applyEnablingRules();
            break;
        case kWizardButton:
            if (isIdle(job)) wizardCommand();
            break;
        case kCountField:
            if (belowArmed(job) && job.inputReady) planFromCountField(job, window_);
            break;
        case kEncryptBox:
            if (isIdle(job)) {
                job.encrypt = window_.isItemChecked(kEncryptBox);
                window_.enableItem(kKeyField, job.encrypt);
            }
            break;
        case kUseDescriptionBox:
            if (isIdle(job)) {
                const bool checked = window_.isItemChecked(kUseDescriptionBox);
                context_.settings.useDescription = checked ? 1 : 0;
                window_.enableItem(kDescriptionField, checked);
            }
            break;
        case kDestinationList:
            if (isIdle(job)) destinationCommand();
            break;
        case kVerifyButton:
            verifyCommand();
            break;
        case kCheckChecksumButton:
            // The checksum uses the job's work buffer, so never while a job holds it.
            if (isIdle(job) && job.inputReady && job.splitMode) checkChecksumCommand();
            break;
        default:
            break;
    }
}

void MainWindow::startCommand() {
    JobRecord& job = context_.job;
    if (job.segmentCount < 2) {
        showNotice(kTooFewSegmentsText);
        return;
    }
    // A named folder left unshown while the user typed the field is shown before the
    // job reads the field.
    if (job.inputReady) resolveOutputField(context_, window_, OutputFieldWrite::Now);
    job.setPhase(JobPhase::Armed);
    readOut();
    startJob();
}

void MainWindow::cancelCommand() {
    JobRecord& job = context_.job;
    // A Verify only reads, and a set is rebuilt before it loads: Cancel stops either, and
    // the window stays.
    if (!job.verifyPath.empty() || job.repairBasePath) {
        job.stopRequested = true;
        return;
    }
    // Leaving stops a running job where it stands; the window closes, and the process
    // ends with it, once the job has taken back what it made.
    if (job_.workerRunning()) {
        closeAfterJob();
        return;
    }
    saveSettingsNow();
    window_.destroy();
}

void MainWindow::closeAfterJob() {
    context_.job.stopRequested = true;
    closingAfterJob_ = true;
}

bool MainWindow::onCloseRequest() {
    if (!job_.workerRunning()) return false;
    closeAfterJob();
    return true;
}

// Nothing waits for a timer any more: the job is stopped and waited for here, for as long
// as the system gives a program that is told the session ends.
void MainWindow::onSessionEnd() {
    constexpr unsigned kSessionEndWaitMilliseconds = 4000;
    constexpr unsigned kLook = 20;
    context_.job.stopRequested = true;
    for (unsigned waited = 0; job_.workerRunning() && waited < kSessionEndWaitMilliseconds;
         waited += kLook) {
        context_.platform.sleepMilliseconds(kLook);
    }
    saveSettingsNow();
}

void MainWindow::chooseInputFile() {
    JobRecord& job = context_.job;
    std::optional<std::string> path;
    runDialog([&] { path = host_.chooseFileToOpen(window_, job.inputPath, kOpenFilters); });
    if (!path) return;
    job.inputPath = clipped(std::move(*path));
    job.inputReady = false;
    loadInput();
}

// A notice raised by loading a path takes the focus, and its end gives the focus back to
// the field, whose handler would load the same path again and raise the same notice
// without end: the user could never type another path. A path whose load raised a notice
// is therefore not loaded again while the field still shows it; the rules still run.
void MainWindow::fileFieldCommand() {
    JobRecord& job = context_.job;
    std::string text = clipped(window_.itemText(kFileField));
    if (noticedPath_ != text) {
        noticedPath_.reset();
        job.inputReady = false;
        job.inputPath = text;
        context_.notice.answer = NoticeAnswer::NoAnswer;
        loadInput();
        if (context_.notice.answer != NoticeAnswer::NoAnswer) noticedPath_ = std::move(text);
    }
    // A load that started a job (the check of a set with recovery files) leaves the controls off.
    if (belowArmed(job)) applyEnablingRules();
}

void MainWindow::loadInput() {
    zarn::inspectInput(context_, this);
    const JobRecord& job = context_.job;
    if (job.inputReady) {
        heldInput_ = job.inputPath;
    } else {
        heldInput_.reset();
    }
    if (pendingRepair_) startSetRepair();
}

bool MainWindow::takeSetRepair(const std::string& segmentBasePath) {
    pendingRepair_ = segmentBasePath;
    return true;
}

// Checking a set against its recovery files reads the whole set, so it runs as a job, with the bar
// and Cancel; the input is loaded once the set is whole again.
void MainWindow::startSetRepair() {
    JobRecord& job = context_.job;
    job.repairBasePath = std::move(*pendingRepair_);
    pendingRepair_.reset();
    repairedInput_ = job.inputPath;
    job.setPhase(JobPhase::Armed);
    startJob();
}

void MainWindow::loadRepairedInput() {
    JobRecord& job = context_.job;
    if (!job.recoveryChecked) {
        // The job has said why the set cannot be loaded (or was cancelled): the field's
        // next load attempt of the same path does not start it again.
        noticedPath_ = repairedInput_;
        applyEnablingRules();
        return;
    }
    job.inputPath = repairedInput_;
    job.inputReady = false;
    loadInput();
    // Every segment is whole again: the join need not read them all a second time.
    if (job.inputReady) job.recoveryChecked = true;
    applyEnablingRules();
}

bool MainWindow::holdsInput() const {
    const JobRecord& job = context_.job;
    return job.inputReady && heldInput_ == job.inputPath;
}

// The wizard's pages load inputs into the records that the window's own fields do not
// show. Such an input is not the window's to start: the rules then show nothing loaded,
// and the next load attempt of the window's own field brings its input back.
void MainWindow::wizardClosed() {
    JobRecord& job = context_.job;
    noticedPath_.reset();
    if (job.currentPhase() == JobPhase::Idle && !holdsInput()) job.inputReady = false;
    applyEnablingRules();
}

// The resolution writes the field it reads, and every write of an edit field is a change
// of it, also when the text stays the same: for "Same as Source" each run would set off the
// next without end. A write made by the resolution itself is therefore not resolved again;
// the second run would find the folder already in place.
void MainWindow::outputFieldCommand() {
    if (resolvingOutput_) return;
    resolvingOutput_ = true;
    resolveOutputField(context_, window_);
    resolvingOutput_ = false;
}

// The size written last plans the count through the size field's own handler.
void MainWindow::presetCommand() {
    const int preset = window_.selectedListItem(kPresetList);
    if (preset < 0) return;
    const PresetPlan plan = choosePreset(context_.job, window_, static_cast<std::uint32_t>(preset));
    if (plan.segmentSizeKB != 0) setFieldNumber(window_, kSizeField, plan.segmentSizeKB);
}

bool MainWindow::onHorizontalScroll() {
    JobRecord& job = context_.job;
    if (!belowArmed(job) || !job.inputReady) return false;
    planFromChosenCount(job, window_, window_.position(kCountSlider));
    return true;
}

void MainWindow::wizardCommand() {
    context_.settings.wizardAtStart = 1;
    readOut();
    saveSettings(context_.platform, folders_.dataFolder, context_.settings);
    runWizardInstead();
    window_.returnFocus(kFileField);
}

void MainWindow::runWizardInstead() {
    window_.hide();
    wizardOpen_ = true;
    runDialog([this] {
        if (wizard_ != nullptr) wizard_->runWizard(*this);
    });
    wizardOpen_ = false;
    window_.show();
}

void MainWindow::destinationCommand() {
    const int selected = window_.selectedListItem(kDestinationList);
    storeSelection(window_, kDestinationList, context_.settings.destinationKind);
    context_.job.promptPerSegment = selected == static_cast<int>(DestinationKind::Floppy);
    applyEnablingRules();
    resolveOutputField(context_, window_);
}

void MainWindow::checkChecksumCommand() {
    readOut();
    showChecksum(computeChecksum(context_, context_.job.inputPath));
}

void MainWindow::onFilesDropped(std::span<const std::string> paths) {
    if (paths.empty()) return;
    const std::string path = clipped(paths.front());
    JobRecord& job = context_.job;
    if (!isIdle(job)) return;
    if (path.find('.') != std::string::npos) {
        job.inputReady = false;
        job.inputPath = path;
        loadInput();
    } else if (job.inputReady) {
        job.outputFolder = path;
        window_.setItemText(kOutputField, path);
        resolveOutputField(context_, window_);
    }
}

bool MainWindow::onSystemCommand(int command) {
    if (command != kOnTopToggleCommand) return false;
    toggleOnTop();
    return true;
}

// Reading a whole set takes long on a large one or a slow medium, so it runs as a job:
// the window is busy, the bar follows the bytes read, Cancel stops it, and the report
// at the end is the answer.
void MainWindow::verifyCommand() {
    JobRecord& job = context_.job;
    if (!isIdle(job) || !job.inputReady || job.splitMode) return;
    job.verifyPath = clipped(window_.itemText(kFileField));
    job.setPhase(JobPhase::Armed);
    startJob();
}

void MainWindow::toggleOnTop() {
    SettingsRecord& settings = context_.settings;
    settings.stayOnTop = settings.stayOnTop != 0 ? 0 : 1;
    window_.setTopmost(settings.stayOnTop != 0);
}

void MainWindow::onDestroy() {
    host_.quit();
}

void MainWindow::readOut() {
    JobRecord& job = context_.job;
    SettingsRecord& settings = context_.settings;
    job.outputFolder = clipped(window_.itemText(kOutputField));
    job.description = clipped(window_.itemText(kDescriptionField));
    job.keyText = clipped(window_.itemText(kKeyField));
    job.inputPath = clipped(window_.itemText(kFileField));
    storeSelection(window_, kRebuildMethodList, settings.rebuildMethod);
    storeSelection(window_, kDestinationList, settings.destinationKind);
    settings.useChecksum = window_.isItemChecked(kUseChecksumBox) ? 1 : 0;
    storeSelection(window_, kMemoryList, settings.memoryMode);
    settings.recoveryVolumes = recoveryVolumesIn(window_, kRecoveryField);
}

void MainWindow::saveSettingsNow() {
    if (belowArmed(context_.job)) {
        readOut();
        saveSettings(context_.platform, folders_.dataFolder, context_.settings);
        return;
    }
    // A running worker owns the job record and reads the settings: the window's choices
    // go to the file from a copy, and the records are left to the worker.
    SettingsRecord settings = context_.settings;
    storeSelection(window_, kRebuildMethodList, settings.rebuildMethod);
    storeSelection(window_, kDestinationList, settings.destinationKind);
    settings.useChecksum = window_.isItemChecked(kUseChecksumBox) ? 1 : 0;
    storeSelection(window_, kMemoryList, settings.memoryMode);
    settings.recoveryVolumes = recoveryVolumesIn(window_, kRecoveryField);
    saveSettings(context_.platform, folders_.dataFolder, settings);
}

void MainWindow::showNotice(std::string_view line2) {
    context_.notice.line2 = std::string(line2);
    context_.notices.run(context_.notice);
}

}  // namespace zarn::ui
