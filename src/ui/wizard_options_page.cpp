#include "ui/wizard_pages.h"

#include <string>

#include "ui/recovery_field.h"

namespace zarn::ui {

namespace op = options_page;

namespace {

std::string clipped(std::string text, std::size_t length) {
    if (text.size() > length) text.resize(length);
    return text;
}

}  // namespace

// The page shows what the records hold: a key or description typed in the main window,
// and its "Encrypt" choice, are kept unless the user changes them here.
void WizardOptionsPage::created() {
    const JobRecord& job = this->job();
    const SettingsRecord& settings = this->settings();
    selectRadio(op::kUseZarnChoice);
    page_->checkItem(op::kUseChecksumBox, settings.useChecksum != 0);
    page_->setRange(op::kRecoverySpinner, 0, kMaxRecoveryVolumes);
    page_->setItemText(op::kRecoveryField, std::to_string(settings.recoveryVolumes));
    page_->checkItem(op::kDescriptionBox, settings.useDescription != 0);
    page_->checkItem(op::kEncryptBox, job.encrypt);
    page_->setItemText(op::kKeyField, job.keyText);
    page_->setItemText(op::kDescriptionField, job.description);
    page_->enableItem(op::kKeyField, false);
    page_->enableItem(op::kDescriptionField, false);
}

void WizardOptionsPage::onSetActive() {
    const JobRecord& job = this->job();
    const SettingsRecord& settings = this->settings();
    sheet_->setWizardButtons(kWizardBack | kWizardFinish);
    // Recovery volumes are written by a split; a join uses whatever lies beside its set.
    page_->enableItem(op::kRecoveryField, job.splitMode);
    page_->enableItem(op::kRecoverySpinner, job.splitMode);
    if (job.splitMode) {
        page_->enableItem(op::kUseZarnChoice, true);
        page_->enableItem(op::kBatchFileChoice, true);
        // The two fields stay as the page was made (off) or as their boxes and the
        // method choice last set them: a box ticked from the records does not switch its
        // field on by itself. The batch file keeps every option off.
        if (page_->isItemChecked(op::kBatchFileChoice)) {
            batchFileCommand();
        } else {
            page_->enableItem(op::kEncryptBox, true);
            page_->enableItem(op::kDescriptionBox, true);
        }
        return;
    }
    // A join rebuilds what the set says: its description is shown, not edited, and
    // only the key is the user's to give.
    const bool useDescription = settings.useDescription != 0;
    page_->checkItem(op::kDescriptionBox, useDescription);
    page_->setItemText(op::kDescriptionField, useDescription ? job.description : std::string());
    page_->enableItem(op::kUseZarnChoice, false);
    page_->enableItem(op::kBatchFileChoice, false);
    page_->enableItem(op::kDescriptionBox, false);
    page_->enableItem(op::kDescriptionField, false);
    page_->enableItem(op::kEncryptBox, true);
    page_->enableItem(op::kKeyField, job.encrypt);
}

void WizardOptionsPage::onCommand(int id) {
    if (!belowArmed()) return;
    JobRecord& job = this->job();
    switch (id) {
        case op::kEncryptBox:
            job.encrypt = page_->isItemChecked(op::kEncryptBox);
            page_->enableItem(op::kKeyField, job.encrypt);
            break;
        case op::kDescriptionBox:
            if (job.splitMode) {
                const bool checked = page_->isItemChecked(op::kDescriptionBox);
                settings().useDescription = checked ? 1 : 0;
                page_->enableItem(op::kDescriptionField, checked);
            }
            break;
        case op::kUseZarnChoice:
            selectRadio(id);
            useZarnCommand();
            break;
        case op::kBatchFileChoice:
            selectRadio(id);
            batchFileCommand();
            break;
        default:
            break;
    }
}

void WizardOptionsPage::useZarnCommand() {
    page_->enableItem(op::kKeyField, job().encrypt);
    page_->enableItem(op::kDescriptionField, settings().useDescription != 0);
    page_->enableItem(op::kEncryptBox, true);
    page_->enableItem(op::kDescriptionBox, true);
}

// The choices keep their values, so that going back to "Use Zarn" restores them.
void WizardOptionsPage::batchFileCommand() {
    page_->enableItem(op::kKeyField, false);
    page_->enableItem(op::kDescriptionField, false);
    page_->enableItem(op::kEncryptBox, false);
    page_->enableItem(op::kDescriptionBox, false);
}

// A job is armed only for an input that is loaded. A set rebuilt by its script is never
// scrambled: the script copies the segments as they are, so its file would come out
// damaged, and the page shows "Encrypt" switched off once the script is chosen.
void WizardOptionsPage::onWizardFinish() {
    JobRecord& job = this->job();
    SettingsRecord& settings = this->settings();
    if (job.currentPhase() != JobPhase::Idle || !job.inputReady) return;
    const bool program = page_->isItemChecked(op::kUseZarnChoice);
    settings.rebuildMethod = program ? RebuildMethod::Program : RebuildMethod::BatchFile;
    job.keyText = clipped(page_->itemText(op::kKeyField), op::kMaxKeyText);
    job.description = clipped(page_->itemText(op::kDescriptionField), op::kMaxDescription);
    settings.useChecksum = page_->isItemChecked(op::kUseChecksumBox) ? 1 : 0;
    if (job.splitMode) settings.recoveryVolumes = recoveryVolumesIn(*page_, op::kRecoveryField);
    if (!program && job.splitMode) job.encrypt = false;
    job.setPhase(JobPhase::Armed);
}

}  // namespace zarn::ui
