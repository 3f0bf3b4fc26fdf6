#pragma once

#include <string>
#include <string_view>

namespace zarn {

// One argument of a Windows command line, in double quotes, so that the program started
// reads it back whole by the system's rules for splitting a command line: backslashes
// are literal except in front of a quote, where 2n of them stand for n, and 2n + 1 for n
// and a quote. So the backslashes before a quote inside, and before the closing quote
// (a folder's "C:\Data\"), are doubled, and an inner quote gets a backslash.
[[nodiscard]] std::string quotedCommandLineArgument(std::string_view argument);

}  // namespace zarn
