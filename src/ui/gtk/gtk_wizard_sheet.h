#pragma once

#include "ui/wizard_sheet.h"

namespace zarn::ui::gtk {

// The wizard's sheet: a modal window without owner that shows one page at a time above
// the Back, Next, Finish and Cancel buttons, titled with the page's title.
class GtkWizardSheets final : public WizardSheetRunner {
public:
    void runSheet(std::string_view caption, std::span<WizardPage* const> pages) override;
};

}  // namespace zarn::ui::gtk
