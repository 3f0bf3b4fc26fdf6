#pragma once

#include <functional>
#include <optional>

#include "ui/wizard_sheet.h"

namespace zarn::ui {

// A sheet that carries out what a page posts as a property sheet does its posted
// messages: the buttons a page asks for and a press of Next wait, in that order, until
// the outermost event of the pages has returned; posted outside any event, they happen at
// once. A renderer's sheet derives from it and runs every event of its pages through
// dispatch.
class PostingSheet : public WizardSheet {
public:
    void setWizardButtons(unsigned buttons) final;
    void postNext() final;

    // Runs one event of a page; once no other event runs, what was posted.
    void dispatch(const std::function<void()>& event);

private:
    // Whether the sheet still takes what was posted; a sheet that has closed may not.
    [[nodiscard]] virtual bool takesPosted() const { return true; }
    virtual void showButtons(unsigned buttons) = 0;
    virtual void pressPostedNext() = 0;

    std::optional<unsigned> postedButtons_;
    bool postedNext_ = false;
    int depth_ = 0;
};

}  // namespace zarn::ui
