#include "persist/file_association.h"

namespace zarn {

void registerFileAssociation(Platform& platform, const std::string& programFolder) {
    // What registration means differs per system (registry values on Windows, a desktop
    // entry and a file type on Linux); each platform writes its own and ignores failures.
    platform.registerFileAssociation(programFolder);
}

}  // namespace zarn
