// The Windows program: the start-up every build shares, with the command line as
// Windows hands it over and every notice shown as a window.

#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/program.h"
#include "app/start_up.h"
#include "app/terminal_screen.h"
#include "platform/platform.h"
#include "platform/terminal.h"
#include "platform/windows_entry.h"

namespace {

constexpr const char* kUsage =
    "Zarn splits a file into a numbered set of segments and joins such a set back into the "
    "file it came from.\n"
    "\n"
    "Zarn.exe /i=FILE [/o=FOLDER] [/s=KB] [/q]\n"
    "\n"
    "/i=  the input: a segment (.zrn) is joined with the rest of its set, any other file "
    "is split\n"
    "/o=  the output folder (the Desktop by default); given before /i= the job goes into a "
    "folder named after the source file\n"
    "/s=  the segment size of a split in KB, 1 to 100000 (512 by default)\n"
    "/q   quiet: no closing notice\n"
    "\n"
    "Exit codes: 0 finished, 1 CRC failed, 3 output folder not made, 5 no memory, "
    "99 abandoned, 4194304 read or write error or another copy running.";

// A start that leaves no input ready explains the command line, naming the input that
// could not be used, if one was given.
void explainCommandLine(zarn::Program& program) {
    std::string text;
    if (!program.job.inputPath.empty()) {
        text = "Cannot use the input " + program.job.inputPath +
               ": not found, empty or not readable.\n\n";
    }
    text += kUsage;
    program.notice.reset();
    program.notice.mode = zarn::NoticeMode::TextView;
    program.notice.line1 = text;
    program.notices.run(program.notice, nullptr);
}

}  // namespace

int main() {
    const zarn::CommandLineText arguments(zarn::windowsCommandLine());
    const std::unique_ptr<zarn::Platform> platform = zarn::makeSystemPlatform();
    const std::unique_ptr<zarn::Terminal> terminal = zarn::makeSystemTerminal();
    zarn::TerminalScreen screen(*terminal);
    const std::unique_ptr<zarn::Notices> notices = zarn::makeWindowsNotices();
    zarn::Program program(*platform, *notices, screen, arguments);

    const zarn::StartUpOutcome outcome = zarn::startUp(program);
    if (outcome.next == zarn::AfterStartUp::EndProcess) platform->endProcess(outcome.reason);

    explainCommandLine(program);
    // As when the main window closes before any job ran.
    platform->endProcess(zarn::ExitReason::Finished);
}
