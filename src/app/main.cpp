#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/batch_run.h"
#include "app/command_line.h"
#include "app/program.h"
#include "app/start_up.h"
#include "app/terminal_notices.h"
#include "app/terminal_screen.h"
#include "app/usage_text.h"
#include "platform/platform.h"
#include "platform/terminal.h"
#if ZARN_GTK
#include "app/window_module.h"
#endif

namespace {

// A start without a ready input that cannot open the main window explains the command
// line and ends like any command given wrong arguments.
constexpr int kUsageExitCode = 2;

#if ZARN_GTK
// The main window (and the wizard while the settings ask for it), as on Windows: a path
// given alone, as a file manager passes it, is loaded into the window. The process ends
// with the window, while the windows still exist for a worker that may be running. False,
// with the reason, when no window can be opened.
bool runWindows(const zarn::ui::gtk::WindowModule& windows, zarn::Program& program,
                const zarn::ArgumentVector& arguments, std::string& whyNot) {
    const std::unique_ptr<zarn::ui::ProgramUi> ui = windows.startProgramUi(whyNot);
    if (!ui) return false;
    // From here on every notice is the window's notice dialog, and documents open with
    // the desktop's application for them.
    const std::unique_ptr<zarn::Platform> desktop = windows.makeDesktopPlatform(program.platform);
    const zarn::JobContext context{*desktop,    ui->notices(),    program.notice,
                                   program.job, program.settings, program.options};
    const zarn::ui::ArgumentReader reader = [&arguments](std::uint32_t n, std::string& out) {
        return arguments.argument(n, out) == zarn::ArgumentStatus::Found;
    };
    const std::unique_ptr<zarn::ui::WizardRunner> wizard =
        ui->makeWizard(context, program.folders, reader);
    if (!ui->runMainWindow(context, program.folders, reader, wizard.get())) {
        whyNot = "the main window could not be made";
        return false;
    }
    program.platform.endProcess(zarn::exitReasonAfterJob(program.job, program.platform));
    return true;  // not reached: the process has ended
}

// Only the window takes the single-instance lock (batch jobs, which never write the
// settings, run side by side). A second window hands its path to the running one, or
// asks it to come to the front; when nothing answers, it ends without doing anything and
// says why: on the terminal, naming the lock, and with a display in a notice. The reason
// the process ends for, when it is not to open a window.
[[nodiscard]] std::optional<zarn::ExitReason> claimTheWindowsLock(
    const zarn::ui::gtk::WindowModule* windows, zarn::Program& program) {
    const zarn::InstanceClaim claim = zarn::claimInstanceForWindow(program);
    if (claim.held) return std::nullopt;
    std::string whyNot;
    if (claim.reply == zarn::HandOverReply::NoAnswer && windows != nullptr) {
        if (const std::unique_ptr<zarn::ui::ProgramUi> ui = windows->startProgramUi(whyNot)) {
            zarn::NoticeState notice;
            notice.line2 = "Zarn is already running.";
            ui->notices().run(notice);
        }
    }
    return zarn::exitReasonAfterHandOver(claim.reply);
}

// The windows' code, loaded only now that a window is to open. Without a display
// nothing is loaded, and the start goes on as before to say so; a module that cannot be
// used leaves the program as one built without windows, with the reason.
[[nodiscard]] const zarn::ui::gtk::WindowModule* loadTheWindows(zarn::Platform& platform,
                                                                std::string& whyNot,
                                                                bool& unusable) {
    unusable = false;
    if (!zarn::ui::gtk::displayNamed()) {
        whyNot = zarn::ui::gtk::kNoDisplay;
        return nullptr;
    }
    const zarn::ui::gtk::WindowModule* windows =
        zarn::loadWindowModule(platform.programFilePath(), whyNot);
    unusable = windows == nullptr;
    return windows;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> argumentList;
    argumentList.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i)
        argumentList.emplace_back(argv[i]);
    const zarn::ArgumentVector arguments(std::move(argumentList));

    const std::unique_ptr<zarn::Terminal> terminal = zarn::makeSystemTerminal();
    switch (zarn::informationRequest(arguments)) {
        case zarn::InformationRequest::Help:
            terminal->writeOutput(zarn::helpText());
            return 0;
        case zarn::InformationRequest::Version:
            terminal->writeOutput(zarn::versionText());
            return 0;
        case zarn::InformationRequest::None:
            break;
    }

    const std::unique_ptr<zarn::Platform> platform = zarn::makeSystemPlatform();
    zarn::TerminalScreen screen(*terminal);
    zarn::TerminalNotices notices(screen);
    zarn::Program program(*platform, notices, screen, arguments);

    const zarn::StartUpOutcome outcome = zarn::startUp(program);
    if (outcome.next == zarn::AfterStartUp::EndProcess) platform->endProcess(outcome.reason);

    std::string message;
#if ZARN_GTK
    std::string whyNot;
    if (program.job.inputPath.empty()) {
        bool unusable = false;
        const zarn::ui::gtk::WindowModule* windows = loadTheWindows(*platform, whyNot, unusable);
        if (!unusable) {
            if (const std::optional<zarn::ExitReason> end = claimTheWindowsLock(windows, program))
                platform->endProcess(*end);
        }
        if (windows != nullptr) (void)runWindows(*windows, program, arguments, whyNot);
    }
    if (!whyNot.empty()) {
        message += "zarn: no window opened: " + zarn::printableText(whyNot, false) + "\n";
    }
#else
    message += "zarn: no window opened: this build has no windows (built without GTK)\n";
#endif
    if (!program.job.inputPath.empty()) {
        const std::string why =
            program.job.inputRefusal.empty() ? "cannot be used" : program.job.inputRefusal;
        message += "zarn: cannot use the input " +
                   zarn::printableText(program.job.inputPath + ": " + why, false) + "\n";
    }
    message += zarn::usageText();
    screen.printMessage(message);
    return kUsageExitCode;
}
