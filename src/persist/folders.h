#pragma once

#include <string>

#include "platform/platform.h"

namespace zarn {

// An installed copy came with its file association (the package's desktop entry, the
// installer's registry values) and registers nothing itself; a portable copy, one
// without the marker or started from removable media, registers itself at start.
enum class CopyKind { Portable, Installed };

// The two folders fixed at start-up. Each ends with the path separator when not empty.
struct Folders {
    // Where the program file lies.
    std::string programFolder;
    // Where the settings file is kept.
    std::string dataFolder;
    CopyKind copy = CopyKind::Portable;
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
