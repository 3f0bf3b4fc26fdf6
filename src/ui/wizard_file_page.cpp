#include <array>

#include "persist/settings_file.h"
#include "ui/main_window_table.h"
#include "ui/output_field.h"
#include "ui/wizard_pages.h"

namespace zarn::ui {

namespace {

constexpr std::array<FileFilter, 2> kOpenFilters{{{"All Files", "*.*"}, {"Zarn Files", "*.Zrn"}}};

std::string clipped(std::string text) {
    if (text.size() > kMaxFieldText) text.resize(kMaxFieldText);
    return text;
}

}  // namespace

// A file the main window has already taken is shown as it is; otherwise the file the
// program was started with is tried, so that a start with a file that did not load
// brings up its notice once more.
void WizardFilePage::created() {
    notices_.emplace(run_.notices, page_);
    JobRecord& job = this->job();
    if (!job.inputReady && run_.arguments && takeFirstArgument(run_.arguments, job.inputPath)) {
        job.inputPath = clipped(std::move(job.inputPath));
        inspect();
    }
    if (job.inputReady) {
        inspectedPath_ = job.inputPath;
        page_->setItemText(file_page::kFileField, job.inputPath);
    }
    sheet_->setItemFont(*page_, file_page::kTitleText, kWizardTitleFont);
}

void WizardFilePage::onSetActive() {
    offerNext();
}

void WizardFilePage::onKillActive() {
    job().inputPath = clipped(page_->itemText(file_page::kFileField));
}

// A path typed into the field, unlike one chosen or dropped, has not been looked at: it
// is taken only once it has been inspected, since every later page and the job itself
// work from what the inspection found out about the file.
int WizardFilePage::onWizardNext() {
    JobRecord& job = this->job();
    const std::string typed = clipped(page_->itemText(file_page::kFileField));
    if (typed != inspectedPath_ || !job.inputReady) {
        job.inputPath = typed;
        inspect();
        nextOnceRepaired_ = repairing_;
        if (!job.inputReady) failedPath_ = typed;
        offerNext();
        if (!job.inputReady) return kStayOnPage;
    }
    return job.splitMode ? kMethodPage : kDestinationPage;
}

void WizardFilePage::onCommand(int id) {
    if (id == file_page::kFileField) {
        offerNext();
    } else if (id == file_page::kChooseButton) {
        chooseFile();
    } else if (id == file_page::kCloseWizardButton) {
        closeWizard();
    }
}

void WizardFilePage::chooseFile() {
    JobRecord& job = this->job();
    if (job.currentPhase() != JobPhase::Idle) return;
    std::optional<std::string> path =
        run_.shell.chooseFileToOpen(*page_, job.inputPath, kOpenFilters);
    if (!path) return;
    job.inputPath = clipped(std::move(*path));
    inspect();
    offerNext();
    if (job.inputReady) page_->setItemText(file_page::kFileField, job.inputPath);
}

// The main window's drop handler, with this page as the window. A dropped folder goes
// into outputFolder only until the destination page is left, which takes the folder
// from its own field.
void WizardFilePage::onFilesDropped(std::span<const std::string> paths) {
    if (paths.empty()) return;
    const std::string path = clipped(paths.front());
    JobRecord& job = this->job();
    if (job.currentPhase() != JobPhase::Idle) return;
    if (path.find('.') != std::string::npos) {
        job.inputPath = path;
        inspect();
    } else if (job.inputReady) {
        job.outputFolder = path;
        page_->setItemText(kOutputField, path);
        resolveOutputField(run_.context, *page_);
    }
    offerNext();
}

void WizardFilePage::closeWizard() {
    if (repairing_) return;
    SettingsRecord& settings = this->settings();
    settings.wizardAtStart = 0;
    saveSettings(run_.context.platform, run_.folders.dataFolder, settings);
    sheet_->close();
}

void WizardFilePage::inspect() {
    JobRecord& job = this->job();
    job.inputReady = false;
    inspectInput(run_.context, this);
    if (job.inputReady) {
        inspectedPath_ = job.inputPath;
        ++run_.inputsTaken;
    }
    if (pendingRepair_) startSetRepair();
}

bool WizardFilePage::takeSetRepair(const std::string& segmentBasePath) {
    pendingRepair_ = segmentBasePath;
    return true;
}

// Checking a set against its recovery files reads the whole set, so it runs as a job, as the main
// window's does: the page shows what it does and its bar, Next and the file's controls
// are off, and the sheet's Cancel stops it. The input is loaded once the set is whole.
void WizardFilePage::startSetRepair() {
    JobRecord& job = this->job();
    job.repairBasePath = std::move(*pendingRepair_);
    pendingRepair_.reset();
    repairedInput_ = job.inputPath;
    repairing_ = true;
    nextOnceRepaired_ = false;
    job.setPhase(JobPhase::Armed);
    page_->setItemText(file_page::kFileField, job.inputPath);
    enableFileChoice(false);
    page_->setItemText(file_page::kStatusText, "");
    page_->showItem(file_page::kStatusText, true);
    sheet_->setWizardButtons(0);
    // The rebuild's questions and reports belong to the page, over the sheet.
    const JobContext& shared = run_.context;
    repairJob_.start(
        JobContext{shared.platform, *notices_, shared.notice, job, shared.settings, shared.options},
        this, *page_);
}

void WizardFilePage::onTimer(int timerId) {
    if (timerId == kJobTimer && repairing_ && repairJob_.tick(*page_, job())) endSetRepair();
}

void WizardFilePage::endSetRepair() {
    JobRecord& job = this->job();
    repairJob_.stop(*page_);
    repairing_ = false;
    job.repairBasePath.reset();
    job.progress.reset();
    job.setPhase(JobPhase::Idle);
    page_->showItem(file_page::kProgressBar, false);
    page_->showItem(file_page::kStatusText, false);
    enableFileChoice(true);
    page_->returnFocus(file_page::kFileField);
    const bool pressNext = nextOnceRepaired_;
    nextOnceRepaired_ = false;
    if (job.recoveryChecked) {
        job.inputPath = repairedInput_;
        inspect();
        // Every segment is whole again: the join need not read them all a second time.
        if (job.inputReady) {
            job.recoveryChecked = true;
            page_->setItemText(file_page::kFileField, job.inputPath);
        }
    } else {
        // The job has said why the set cannot be loaded, or was stopped: Next does not try
        // the same path again.
        failedPath_ = repairedInput_;
    }
    offerNext();
    // Next was pressed for this set, and waited only for it to be whole.
    if (pressNext && job.inputReady) sheet_->postNext();
}

// While the rebuild runs, Cancel stops it and the wizard stays, to show what it left.
bool WizardFilePage::onQueryCancel() {
    if (!repairing_) return true;
    job().stopRequested = true;
    return false;
}

void WizardFilePage::showStatus(std::string_view text) {
    page_->setItemText(file_page::kStatusText, text);
}

void WizardFilePage::enableFileChoice(bool enabled) {
    for (const int id :
         {file_page::kFileField, file_page::kChooseButton, file_page::kCloseWizardButton}) {
        page_->enableItem(id, enabled);
    }
}

// Next goes on with the file taken, or tries a path typed since that has not failed.
void WizardFilePage::offerNext() {
    if (repairing_) {
        sheet_->setWizardButtons(0);
        return;
    }
    const std::string typed = clipped(page_->itemText(file_page::kFileField));
    const bool taken = job().inputReady && typed == inspectedPath_;
    const bool untried = !typed.empty() && typed != inspectedPath_ && typed != failedPath_;
    sheet_->setWizardButtons(taken || untried ? kWizardNext : 0);
}

void WizardFilePage::showSplitFile(std::uint64_t fileSize, std::string_view inputPath) {
    (void)fileSize;
    page_->setItemText(file_page::kFileField, inputPath);
}

void WizardFilePage::showJoinDisplay() {
    page_->setItemText(file_page::kFileField, job().inputPath);
}

void WizardFilePage::showDirectionTooltip() {
    const bool split = job().splitMode;
    for (const DirectionTooltip& tooltip : directionTooltips()) {
        if (tooltip.id == file_page::kFileField) {
            page_->setTooltip(tooltip.id, split ? tooltip.split : tooltip.join);
        }
    }
}

}  // namespace zarn::ui
