#pragma once

#include <string>

#include "app/program.h"
#include "platform/forwarding_platform.h"

namespace zarn {

// A join whose file goes to standard output (/o=-) is rebuilt and checked as any other,
// in a folder of its own in the temporary folder; its bytes then go out and the folder
// goes. The stored name and times are thereby of no use, and standard output holds
// nothing but the file's bytes: every message goes to standard error.

// Makes the job's output folder a new, empty folder in the temporary folder. Empty,
// having said why, when none can be made.
[[nodiscard]] std::string makeHoldingFolder(Program& program);

// Sends the rebuilt file in `holding` to standard output, when the join made one. False,
// having said why, when standard output takes no more.
[[nodiscard]] bool sendRebuiltFile(Program& program, const std::string& holding);

// Removes the rebuilt file, if any, and the folder.
void removeHoldingFolder(Program& program, const std::string& holding);

// The platform such a join runs through. A failure that ends the job (a write that fails,
// a segment that is a device) ends the process from inside it, where the removal that
// follows a job that returns never comes: the folder goes before the process ends, after
// the job has taken back its file.
class HoldingFolderPlatform final : public ForwardingPlatform {
public:
    HoldingFolderPlatform(Program& program, std::string holding)
        : ForwardingPlatform(program.platform), program_(program), holding_(std::move(holding)) {}

    [[noreturn]] void endProcess(ExitReason reason) override;

private:
    Program& program_;
    std::string holding_;
};

}  // namespace zarn
