#pragma once

#include "ui/win32/win32_headers.h"
#include "ui/wizard_sheet.h"

namespace zarn::ui::win32 {

// The wizard's sheet as a real property sheet: PropertySheetA in wizard style, modal and
// without owner, with its pages built from their tables.
class Win32WizardSheets final : public WizardSheetRunner {
public:
    explicit Win32WizardSheets(HINSTANCE instance) : instance_(instance) {}
    void runSheet(std::string_view caption, std::span<WizardPage* const> pages) override;

private:
    HINSTANCE instance_;
};

}  // namespace zarn::ui::win32
