#include "ui/wizard_pages.h"

namespace zarn::ui {

void WizardPageBase::onCreate(Window& page, WizardSheet& sheet) {
    page_ = &page;
    sheet_ = &sheet;
    created();
}

// Setting a button's check by program clears no other button, on any renderer, so the
// page keeps its group to one choice itself.
void WizardPageBase::selectRadio(int id) {
    for (const int member : radioGroupOf(table(), id)) {
        page_->checkItem(member, member == id);
    }
}

bool WizardPageBase::isRadio(int id) const {
    return !radioGroupOf(table(), id).empty();
}

bool WizardPageBase::belowArmed() const {
    return run_.context.job.phase.load() < static_cast<std::uint32_t>(JobPhase::Armed);
}

}  // namespace zarn::ui
