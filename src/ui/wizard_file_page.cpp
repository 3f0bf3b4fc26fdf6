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
}

// Next goes on with the file taken, or tries a path typed since that has not failed.
void WizardFilePage::offerNext() {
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
