#pragma once

#include <string>

namespace zarn {

// The desktop's shell: the file association of segment files, and opening a document
// with the user's program for it.
class Shell {
public:
    virtual ~Shell();

    // Makes segment files open with the program at programFolder. Failures are silent.
    virtual void registerFileAssociation(const std::string& programFolder) = 0;
    // Opens a document with the user's default program.
    virtual void openDocument(const std::string& path) = 0;
};

}  // namespace zarn
