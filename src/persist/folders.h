#pragma once

#include <string>

#include "platform/platform.h"

namespace zarn {

// The two folders fixed at start-up. Each ends with the path separator when not empty.
struct Folders {
    // Where the program file lies.
    std::string programFolder;
    // Where the settings file is kept.
    std::string dataFolder;
};

// The marker whose presence makes an installed copy keep its settings per user.
inline constexpr const char* kMarkerFileName = "DefSet.txt";
// The per-user data folder is these two levels under the platform's user data root.
inline constexpr const char* kVendorFolderName = "Orvane";
inline constexpr const char* kProductFolderName = "Zarn";

// Chooses the program and data folders, creating the per-user folders when they are
// chosen. Never fails: a folder that cannot be created is simply not there.
[[nodiscard]] Folders selectFolders(Platform& platform);

}  // namespace zarn
