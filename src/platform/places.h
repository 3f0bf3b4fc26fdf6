#pragma once

#include <string>

namespace zarn {

// Where things are: the program's own file, the user's folders, the installed share
// folder, and whether a path lies on removable media.
class Places {
public:
    virtual ~Places();

    // Full path of the running program file, or empty when it cannot be found.
    [[nodiscard]] virtual std::string programFilePath() = 0;
    // Whether the given path lies on removable media.
    [[nodiscard]] virtual bool isOnRemovableMedia(const std::string& path) = 0;
    // The folder under which per-user program data is kept, without a trailing separator.
    [[nodiscard]] virtual std::string userDataRoot() = 0;
    // The user's Desktop folder, or empty when it cannot be read.
    [[nodiscard]] virtual std::string desktopFolder() = 0;
    // A folder for files the program makes and removes again ($TMPDIR, else /tmp; the
    // user's temporary folder on Windows), without a trailing separator; empty when none.
    [[nodiscard]] virtual std::string temporaryFolder() = 0;
    // The path as the system would find it from the current folder: an absolute path as it
    // stands, a relative one behind the current folder. As it stands when that is unknown.
    [[nodiscard]] virtual std::string fullPathOf(const std::string& path) = 0;
    // The folder of installed read-only program files (Linux share folder); may be empty.
    [[nodiscard]] virtual std::string installedShareFolder() = 0;
};

}  // namespace zarn
