#pragma once

#include <string>

#include "app/command_line.h"

namespace zarn {

// What a user asks for with --help or --version, anywhere among the arguments. These
// are no options of a job: they print their text and change nothing else.
enum class InformationRequest { None, Help, Version };

[[nodiscard]] InformationRequest informationRequest(const ArgumentSource& arguments);

// The full description of the command line, for --help.
[[nodiscard]] std::string helpText();
// The program's name and version, for --version.
[[nodiscard]] std::string versionText();
// The short reminder printed when a start leaves no input ready.
[[nodiscard]] std::string usageText();

}  // namespace zarn
