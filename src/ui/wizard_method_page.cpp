#include "ui/size_fields.h"
#include "ui/wizard_pages.h"

namespace zarn::ui {

using namespace method_page;

namespace {

// The choice a plan was made by when the page made it at its start.
constexpr int kStartPlan = 0;

}  // namespace

void WizardMethodPage::created() {
    selectRadio(kFirstPresetChoice);
    page_->enableItem(kSizeField, false);
    page_->enableItem(kCountField, false);
    writeStartSize();
}

// In a split with an input loaded, the write runs the size field's handler, so the page
// starts with a plan for 900 KB.
void WizardMethodPage::writeStartSize() {
    plannedBy_ = kStartPlan;
    plannedFor_ = run_.inputsTaken;
    setFieldNumber(*page_, kSizeField, kStartSizeKB);
}

void WizardMethodPage::onSetActive() {
    sheet_->setWizardButtons(kWizardBack | kWizardNext);
    if (job().splitMode && job().inputReady && plannedFor_ != run_.inputsTaken) planAgain();
}

// A file taken on the first page after this page was made gets the plan of the choice the
// page shows, as though the user had just made it again.
void WizardMethodPage::planAgain() {
    if (plannedBy_ == kStartPlan) {
        writeStartSize();
    } else if (const PresetChoice* choice = findPresetChoice(plannedBy_)) {
        presetCommand(choice->presetIndex);
    } else if (plannedBy_ == kCustomChoice) {
        sizeFieldCommand();
    } else if (plannedBy_ == kDivideChoice) {
        countFieldCommand();
    }
    plannedFor_ = run_.inputsTaken;
}

// The field handlers run on every notification of their field; the planning is the
// main window's own (ui/size_fields.h).
void WizardMethodPage::onCommand(int id) {
    JobRecord& job = this->job();
    if (!job.splitMode || !belowArmed()) return;
    if (id == kSizeField) {
        if (job.inputReady) sizeFieldCommand();
        return;
    }
    if (id == kCountField) {
        if (job.inputReady) countFieldCommand();
        return;
    }
    if (!isRadio(id)) return;
    selectRadio(id);
    plannedBy_ = id;
    if (id == kCustomChoice) {
        page_->enableItem(kSizeField, true);
        page_->enableItem(kCountField, false);
    } else if (id == kDivideChoice) {
        page_->enableItem(kSizeField, false);
        page_->enableItem(kCountField, true);
    } else if (const PresetChoice* choice = findPresetChoice(id)) {
        presetCommand(choice->presetIndex);
    }
}

void WizardMethodPage::sizeFieldCommand() {
    planFromSizeField(job(), *page_);
    plannedFor_ = run_.inputsTaken;
}

void WizardMethodPage::countFieldCommand() {
    planFromCountField(job(), *page_);
    plannedFor_ = run_.inputsTaken;
}

// A preset larger than the file gives the file's whole KB and puts 1 into the count
// field; writing the size then plans from it.
void WizardMethodPage::presetCommand(std::uint32_t presetIndex) {
    const PresetPlan plan = choosePreset(job(), *page_, presetIndex);
    if (plan.segmentSizeKB == 0) return;
    page_->enableItem(kSizeField, false);
    page_->enableItem(kCountField, false);
    setFieldNumber(*page_, kSizeField, plan.segmentSizeKB);
}

}  // namespace zarn::ui
