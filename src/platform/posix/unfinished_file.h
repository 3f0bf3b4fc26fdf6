#pragma once

#include <string>

namespace zarn::posix {

// The one file a job is writing and has not finished, kept where a signal handler can
// reach it. Ctrl-C (SIGINT) or SIGTERM removes it and ends the process with 128 + the
// signal's number (130, 143); removeUnfinishedFile does the same for an ending by error.

// Names the unfinished file (empty: none). The first call installs the handlers.
void setUnfinishedFile(const std::string& path);
// Removes the unfinished file, if one is named, and forgets it.
void removeUnfinishedFile();

}  // namespace zarn::posix
