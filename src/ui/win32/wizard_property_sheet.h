#pragma once

#include "engine/job_context.h"
#include "persist/folders.h"
#include "ui/main_window.h"
#include "ui/notice_dialog.h"
#include "ui/renderer_main_host.h"
#include "ui/win32/win32_headers.h"
#include "ui/win32/win32_modal_dialogs.h"
#include "ui/wizard.h"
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

// The wizard of the Windows program, to hand to Win32Ui::runMainWindow: its property
// sheet, the common dialogs its pages open, the notices its pages raise, and the
// program's records.
class Win32Wizard final : public WizardRunner {
public:
    Win32Wizard(HINSTANCE instance, JobContext context, const Folders& folders,
                ArgumentReader arguments)
        : sheets_(instance),
          shell_(nullptr, nullptr),
          dialogs_(instance),
          notices_(dialogs_),
          wizard_(WizardPorts{context, notices_, shell_, folders, std::move(arguments), sheets_}) {}

    void runWizard(MainWindow& window) override { wizard_.runWizard(window); }

private:
    Win32WizardSheets sheets_;
    RendererMainWindowHost shell_;
    Win32ModalDialogs dialogs_;
    DialogNotices notices_;
    Wizard wizard_;
};

}  // namespace zarn::ui::win32
