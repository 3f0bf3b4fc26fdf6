#include <optional>
#include <string>

#include "text/text_routines.h"
#include "ui/output_field.h"
#include "ui/wizard_pages.h"

namespace zarn::ui {

using namespace destination_page;

namespace {

std::string clipped(std::string text) {
    if (text.size() > kMaxFieldText) text.resize(kMaxFieldText);
    return text;
}

}  // namespace

void WizardDestinationPage::created() {
    enableFolderChoice(false);
    Platform& platform = run_.context.platform;
    switch (settings().destinationKind) {
        case DestinationKind::SameAsSource:
            selectRadio(kSameFolderChoice);
            page_->setItemText(kOutputField, folderPart(job().inputPath, separator()));
            break;
        case DestinationKind::NamedFolder:
            selectRadio(kNamedOnDesktopChoice);
            page_->setItemText(kOutputField, platform.desktopFolder());
            resolve();
            break;
        case DestinationKind::Floppy: {
            // No choice names removable media: the folder is chosen freely, starting from
            // the one the job holds, and every segment after the first waits for the next
            // medium.
            selectRadio(kSelectedFolderChoice);
            enableFolderChoice(true);
            const std::string& folder = job().outputFolder;
            page_->setItemText(kOutputField, folder.empty() ? platform.desktopFolder() : folder);
            page_->checkItem(kRemovableMediaBox, true);
            break;
        }
        // A stored kind that matches no case falls back to the desktop too.
        case DestinationKind::Folder:
        default:
            selectRadio(kDesktopChoice);
            page_->setItemText(kOutputField, platform.desktopFolder());
            break;
    }
    // Set for every kind, since only the named folder goes through resolve here.
    resolvedFor_ = run_.inputsTaken;
}

void WizardDestinationPage::onSetActive() {
    sheet_->setWizardButtons(kWizardBack | kWizardNext);
    page_->enableItem(kRemovableMediaBox, job().splitMode);
    // If the page was made at count 1 and another file has been taken since, 1 differs from 2 and
    // the folder is worked out again.
    if (job().inputReady && resolvedFor_ != run_.inputsTaken) resolveAgain();
}

void WizardDestinationPage::onKillActive() {
    JobRecord& job = this->job();
    job.outputFolder = clipped(page_->itemText(kOutputField));
    job.promptPerSegment = page_->isItemChecked(kRemovableMediaBox);
}

// Mirrors the file page's Next, which skips the method page for a join.
int WizardDestinationPage::onWizardBack() {
    return job().splitMode ? kMethodPage : kFilePage;
}

void WizardDestinationPage::onCommand(int id) {
    if (!belowArmed()) return;
    if (id == kChooseButton) {
        chooseOutputFolder(run_.context, run_.shell, *page_);
        return;
    }
    if (isRadio(id)) choose(id);
}

void WizardDestinationPage::choose(int id) {
    selectRadio(id);
    // Every choice but a folder still to be chosen ends alike: the output field shows the
    // folder it starts from (when the choice names one; the write runs the field's own
    // command first), the kind is noted, the output resolved, and the folder is the
    // user's to change or not.
    const auto take = [this](const std::optional<std::string>& folder, DestinationKind kind,
                             bool folderChoice) {
        if (folder) page_->setItemText(kOutputField, *folder);
        settings().destinationKind = kind;
        resolve();
        enableFolderChoice(folderChoice);
    };
    Platform& platform = run_.context.platform;
    switch (id) {
        case kDesktopChoice:
            take(platform.desktopFolder(), DestinationKind::Folder, false);
            break;
        case kSameFolderChoice:
            take(folderPart(job().inputPath, separator()), DestinationKind::SameAsSource, false);
            break;
        case kNamedOnDesktopChoice:
            take(platform.desktopFolder(), DestinationKind::NamedFolder, false);
            break;
        case kNamedInFolderChoice:
            take(std::nullopt, DestinationKind::NamedFolder, true);
            break;
        case kSelectedFolderChoice:
            settings().destinationKind = DestinationKind::Folder;
            enableFolderChoice(true);
            break;
        default:
            break;
    }
}

void WizardDestinationPage::enableFolderChoice(bool enabled) {
    page_->enableItem(kOutputField, enabled);
    page_->enableItem(kChooseButton, enabled);
}

void WizardDestinationPage::resolve() {
    // Read before and after the call, so that resolveAgain can undo it: with base C:\Out and
    // result C:\Out\A, a new file starts from C:\Out again instead of nesting below A.
    namedBase_ = page_->itemText(kOutputField);
    resolveOutputField(run_.context, *page_);
    namedResult_ = page_->itemText(kOutputField);
    resolvedFor_ = run_.inputsTaken;
}

// The folders that follow from the input are worked out again for the new file. A named
// folder appended to a chosen folder is replaced, unless the user has edited the field
// since; a folder the user chose stays as it is.
void WizardDestinationPage::resolveAgain() {
    // Set even when no branch below applies; otherwise a desktop or selected folder would lead
    // back here on every activation.
    resolvedFor_ = run_.inputsTaken;
    if (page_->isItemChecked(kSameFolderChoice)) {
        choose(kSameFolderChoice);
    } else if (page_->isItemChecked(kNamedOnDesktopChoice)) {
        choose(kNamedOnDesktopChoice);
    } else if (page_->isItemChecked(kNamedInFolderChoice)) {
        // Text edited since then differs from the result, stays in place and becomes the base of
        // the next resolve.
        if (page_->itemText(kOutputField) == namedResult_) {
            page_->setItemText(kOutputField, namedBase_);
        }
        choose(kNamedInFolderChoice);
    }
}

}  // namespace zarn::ui
