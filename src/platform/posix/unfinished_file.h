#pragma once

#include <string>

namespace zarn::posix {

// The files a job is writing and has not finished, kept where a signal handler can reach
// them. Ctrl-C (SIGINT) or SIGTERM removes them and ends the process with 128 + the
// signal's number (130, 143); removeUnfinishedFiles does the same for an ending by error.

// Adds an unfinished file (empty: forgets them all). The first call installs the handlers.
void addUnfinishedFile(const std::string& path);
// The file has its last byte in: it is no longer removed.
void forgetUnfinishedFile(const std::string& path);
// Removes every unfinished file and forgets them.
void removeUnfinishedFiles();

}  // namespace zarn::posix
