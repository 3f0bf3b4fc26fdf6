#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace zarn::recovery {

// What a check and a repair ask of the folders beyond reading and writing files: the
// listing that finds the recovery files and renamed files, the renames, and the folders a
// rebuilt file may need. The engine gives it over the platform port, so that these go the
// way every other file operation of the program goes on each system, and can fail in tests.
class FolderPort {
public:
    virtual ~FolderPort() = default;

    // The plain files directly in the folder; empty when it cannot be read.
    [[nodiscard]] virtual std::vector<FolderFile> filesIn(const std::string& folder) = 0;
    // Gives a file another name in its folder, replacing what has that name.
    [[nodiscard]] virtual bool moveReplacing(const std::string& from, const std::string& to) = 0;
    // Makes sure the folder of path exists, creating what is missing of it. True when it
    // does afterwards.
    [[nodiscard]] virtual bool createFoldersFor(const std::string& path) = 0;
};

}  // namespace zarn::recovery
