// The Windows program: the start-up every build shares, with the command line as
// Windows hands it over, every notice shown as the program's notice dialog, and the
// main window (and the wizard) when no batch job ran.

#include <memory>
#include <string>

#include "app/batch_run.h"
#include "app/command_line.h"
#include "app/program.h"
#include "app/start_up.h"
#include "app/terminal_screen.h"
#include "platform/platform.h"
#include "platform/terminal.h"
#include "platform/windows_entry.h"
#include "ui/win32/program_ui.h"

int main() {
    const zarn::CommandLineText arguments(zarn::windowsCommandLine());
    const std::unique_ptr<zarn::Platform> platform = zarn::makeSystemPlatform();
    const std::unique_ptr<zarn::Terminal> terminal = zarn::makeSystemTerminal();
    zarn::TerminalScreen screen(*terminal);
    const std::unique_ptr<zarn::ui::ProgramUi> ui = zarn::ui::win32::makeProgramUi();
    zarn::Program program(*platform, ui->notices(), screen, arguments);

    const zarn::StartUpOutcome outcome = zarn::startUp(program);
    if (outcome.next == zarn::AfterStartUp::EndProcess) platform->endProcess(outcome.reason);

    const zarn::ui::ArgumentReader reader = [&arguments](std::uint32_t n, std::string& out) {
        return arguments.argument(n, out) == zarn::ArgumentStatus::Found;
    };
    const std::unique_ptr<zarn::ui::WizardRunner> wizard =
        ui->makeWizard(program.jobContext(), program.folders, reader);
    // Without a window there is nothing to wait for: the process ends as though the
    // window had closed at once.
    (void)ui->runMainWindow(program.jobContext(), program.folders, reader, wizard.get());
    platform->endProcess(zarn::exitReasonAfterJob(program.job, *platform));
}
