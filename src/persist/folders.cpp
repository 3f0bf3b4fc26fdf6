#include "persist/folders.h"

#include "text/text_routines.h"

namespace zarn {

namespace {

// Only its existence counts; the content is never read.
bool markerIn(Platform& platform, std::string folder) {
    if (folder.empty()) return false;
    const char separator = platform.pathSeparator();
    if (folder.back() != separator) folder.push_back(separator);
    return platform.openForReading(folder + kMarkerFileName, Sharing::OthersMayRead) != nullptr;
}

}  // namespace

Folders selectFolders(Platform& platform) {
    const char separator = platform.pathSeparator();
    Folders folders;

    const std::string programFile = platform.programFilePath();
    if (programFile.find(separator) != std::string::npos) {
        folders.programFolder = folderWithSeparator(programFile, separator);
    }
    folders.dataFolder = folders.programFolder;

    // A copy whose own file cannot be found has no folder of its own to keep settings
    // in; the per-user folder is the one place that is certainly the user's, rather
    // than whatever folder it happened to be started from.
    const bool installed = !folders.programFolder.empty() &&
                           !platform.isOnRemovableMedia(folders.programFolder) &&
                           (markerIn(platform, folders.programFolder) ||
                            markerIn(platform, platform.installedShareFolder()));
    if (installed) folders.copy = CopyKind::Installed;
    if (!installed && !folders.programFolder.empty()) return folders;

    std::string dataFolder = platform.userDataRoot();
    // Without a user data root the folders would be made at the root of the file system.
    if (dataFolder.empty()) return folders;

    dataFolder += separator;
    dataFolder += kVendorFolderName;
    (void)platform.createFolder(dataFolder);
    dataFolder += separator;
    dataFolder += kProductFolderName;
    (void)platform.createFolder(dataFolder);
    dataFolder += separator;
    folders.dataFolder = dataFolder;
    return folders;
}

}  // namespace zarn
