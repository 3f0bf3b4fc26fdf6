#pragma once

#include <memory>
#include <utility>

#include "engine/job_context.h"
#include "persist/folders.h"
#include "ui/dialog_window.h"
#include "ui/main_window.h"
#include "ui/notice_dialog.h"
#include "ui/renderer_main_host.h"
#include "ui/wizard.h"
#include "ui/wizard_sheet.h"

namespace zarn::ui {

// The wizard of the renderer this program is built with, for the main window to run at
// start-up and from its "Wizard" button: the renderer's sheet and modal dialogs, the
// common dialogs its pages open, the notices its pages raise, and the program's records.
class RendererWizard final : public WizardRunner {
public:
    RendererWizard(std::unique_ptr<WizardSheetRunner> sheets, std::unique_ptr<ModalDialogs> dialogs,
                   JobContext context, const Folders& folders, ArgumentReader arguments)
        : sheets_(std::move(sheets)),
          dialogs_(std::move(dialogs)),
          notices_(*dialogs_),
          wizard_(WizardPorts{context, notices_, shell_, folders, std::move(arguments), *sheets_}) {
    }

    void runWizard(MainWindow& window) override { wizard_.runWizard(window); }

private:
    std::unique_ptr<WizardSheetRunner> sheets_;
    // The pages open the common dialogs; the wizard has no about dialog and no loop of
    // its own to end.
    RendererMainWindowHost shell_{nullptr, nullptr};
    std::unique_ptr<ModalDialogs> dialogs_;
    DialogNotices notices_;
    Wizard wizard_;
};

}  // namespace zarn::ui
