#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace zarn::recovery {

// What a check and a repair ask of the folders beyond reading and writing files: the
// listing that finds the recovery files and renamed files, and the renames. A repair
// writes only the set's own segments, in their folder, so it never makes a folder. The engine gives
// it over the platform port, so that these go the way every other file operation of the program
// goes on each system, and can fail in tests.
class FolderPort {
public:
    virtual ~FolderPort() = default;

    // The plain files directly in the folder; empty when it cannot be read.
    [[nodiscard]] virtual std::vector<FolderFile> filesIn(const std::string& folder) = 0;
    // Gives a file another name in its folder, replacing what has that name.
    [[nodiscard]] virtual bool moveReplacing(const std::string& from, const std::string& to) = 0;
};

}  // namespace zarn::recovery
