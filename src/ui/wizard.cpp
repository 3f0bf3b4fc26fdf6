#include "ui/wizard.h"

#include <array>

#include "ui/wizard_pages.h"

namespace zarn::ui {

// Every run makes its pages anew; the sheet makes each page's window the first time the
// page is shown.
void runWizard(WizardPorts& ports, MainWindow& window) {
    JobRecord& job = ports.context.job;
    // The records belong to a running job until it has ended.
    if (job.currentPhase() != JobPhase::Idle) return;

    WizardRun run{ports.context, ports.notices, ports.shell, ports.folders, ports.arguments};
    WizardFilePage file(run);
    WizardMethodPage method(run);
    WizardDestinationPage destination(run);
    WizardOptionsPage options(run);
    const std::array<WizardPage*, kWizardPageCount> pages{&file, &method, &destination, &options};
    ports.sheets.runSheet(kWizardCaption, pages);

    window.wizardClosed();
    if (job.currentPhase() == JobPhase::Armed) window.startJob();
}

}  // namespace zarn::ui
