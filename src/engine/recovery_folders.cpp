#include "engine/recovery_folders.h"

namespace zarn {

namespace {

// Where the last folder of path ends. Windows takes '/' between folders as well, and the
// names in recovery files use it.
std::size_t lastSeparator(const std::string& path, char separator) {
    return separator == '\\' ? path.find_last_of("\\/") : path.rfind(separator);
}

}  // namespace

std::vector<FolderFile> RecoveryFolders::filesIn(const std::string& folder) {
    return platform_.filesIn(folder);
}

bool RecoveryFolders::moveReplacing(const std::string& from, const std::string& to) {
    return platform_.moveReplacing(from, to);
}

bool RecoveryFolders::createFoldersFor(const std::string& path) {
    const std::size_t at = lastSeparator(path, platform_.pathSeparator());
    if (at == std::string::npos || at == 0) return true;
    return createFolders(path.substr(0, at));
}

bool RecoveryFolders::isFolder(const std::string& path) {
    const std::optional<std::uint32_t> attributes = platform_.attributesOf(path);
    return attributes && (*attributes & kAttributeDirectory) != 0;
}

bool RecoveryFolders::createFolders(const std::string& folder) {
    if (isFolder(folder)) return true;
    // A drive ("C:") or the root ends the walk up; the first level that exists does too.
    const std::size_t at = lastSeparator(folder, platform_.pathSeparator());
    if (at != std::string::npos && at > 0 && folder[at - 1] != ':' &&
        !createFolders(folder.substr(0, at))) {
        return false;
    }
    return platform_.createFolder(folder) || isFolder(folder);
}

}  // namespace zarn
