#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program.h"
#include "app/start_up.h"
#include "app/terminal_notices.h"
#include "app/terminal_screen.h"
#include "app/usage_text.h"
#include "platform/platform.h"
#include "platform/terminal.h"

namespace {

// Until a start without a ready input opens the main window, it explains the command
// line and ends like any command given wrong arguments.
constexpr int kUsageExitCode = 2;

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
    if (!program.job.inputPath.empty()) {
        message += "zarn: cannot use the input " +
                   zarn::printableText(program.job.inputPath, false) +
                   ": not found, empty or not readable\n";
    }
    message += zarn::usageText();
    screen.printMessage(message);
    return kUsageExitCode;
}
