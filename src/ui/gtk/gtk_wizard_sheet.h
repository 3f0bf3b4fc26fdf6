#pragma once

#include "engine/job_context.h"
#include "persist/folders.h"
#include "ui/gtk/gtk_modal_dialogs.h"
#include "ui/main_window.h"
#include "ui/notice_dialog.h"
#include "ui/renderer_main_host.h"
#include "ui/wizard.h"
#include "ui/wizard_sheet.h"

namespace zarn::ui::gtk {

// The wizard's sheet: a modal window without owner that shows one page at a time above
// the Back, Next, Finish and Cancel buttons, titled with the page's title.
class GtkWizardSheets final : public WizardSheetRunner {
public:
    void runSheet(std::string_view caption, std::span<WizardPage* const> pages) override;
};

// The wizard of the Linux program, for the main window to run at start-up and from its
// "Wizard" button.
class GtkWizard final : public WizardRunner {
public:
    GtkWizard(JobContext context, const Folders& folders, ArgumentReader arguments)
        : shell_(nullptr, nullptr),
          notices_(dialogs_),
          wizard_(WizardPorts{context, notices_, shell_, folders, std::move(arguments), sheets_}) {}

    void runWizard(MainWindow& window) override { wizard_.runWizard(window); }

private:
    GtkWizardSheets sheets_;
    RendererMainWindowHost shell_;
    GtkModalDialogs dialogs_;
    DialogNotices notices_;
    Wizard wizard_;
};

}  // namespace zarn::ui::gtk
