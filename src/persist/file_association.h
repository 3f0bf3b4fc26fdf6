#pragma once

#include <string>

#include "platform/platform.h"

namespace zarn {

// Makes segment files open with the program in programFolder, at every start, so a
// moved program is picked up. Failures are silent.
void registerFileAssociation(Platform& platform, const std::string& programFolder);

}  // namespace zarn
