#pragma once

#include "engine/job_context.h"
#include "persist/folders.h"
#include "ui/main_window.h"
#include "ui/main_window_host.h"
#include "ui/wizard_sheet.h"

namespace zarn::ui {

// What the wizard works with. The shell gives the open-file dialog and the folder
// browser, the sheets are the renderer's property sheet; the rest is the program's.
struct WizardPorts {
    JobContext context;
    // The renderer's notices; each page owns those it raises.
    WindowNotices& notices;
    MainWindowHost& shell;
    const Folders& folders;
    ArgumentReader arguments;
    WizardSheetRunner& sheets;
};

// Runs the four-page wizard for the main window and returns once it has closed. The main
// window's controls then follow the rules for whatever the wizard loaded, and a job that
// Finish armed is started in the main window, which shows its progress.
void runWizard(WizardPorts& ports, MainWindow& window);

// The wizard as the main window asks for it: at start-up while the setting says so, and
// from its "Wizard" button.
class Wizard final : public WizardRunner {
public:
    explicit Wizard(WizardPorts ports) : ports_(std::move(ports)) {}
    void runWizard(MainWindow& window) override { ::zarn::ui::runWizard(ports_, window); }

private:
    WizardPorts ports_;
};

}  // namespace zarn::ui
