#include "engine/recovery_folders.h"

namespace zarn {

std::vector<FolderFile> RecoveryFolders::filesIn(const std::string& folder) {
    return platform_.filesIn(folder);
}

bool RecoveryFolders::moveReplacing(const std::string& from, const std::string& to) {
    return platform_.moveReplacing(from, to);
}

}  // namespace zarn
