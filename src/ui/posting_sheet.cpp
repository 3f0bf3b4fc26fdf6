#include "ui/posting_sheet.h"

namespace zarn::ui {

void PostingSheet::setWizardButtons(unsigned buttons) {
    postedButtons_ = buttons;
    if (depth_ == 0) dispatch([] {});
}

void PostingSheet::postNext() {
    postedNext_ = true;
    if (depth_ == 0) dispatch([] {});
}

void PostingSheet::dispatch(const std::function<void()>& event) {
    ++depth_;
    event();
    --depth_;
    if (depth_ > 0 || !takesPosted()) return;
    if (postedButtons_) {
        const unsigned buttons = *postedButtons_;
        postedButtons_.reset();
        showButtons(buttons);
    }
    if (postedNext_) {
        postedNext_ = false;
        pressPostedNext();
    }
}

}  // namespace zarn::ui
