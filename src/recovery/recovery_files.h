#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/process_memory.h"

namespace zarn::recovery {

// Everything the recovery module asks of the files and folders: reading the files of a
// set, writing recovery files and rebuilt files, the listing that finds the recovery
// files and renamed files, renames and removals; and the memory its reader works in. The
// engine gives it over the platform's ports, so that these go the way every other file
// operation and allocation of the program goes on each system, and can fail in tests.
class RecoveryFiles {
public:
    virtual ~RecoveryFiles() = default;

    // A block of at least that many bytes for the reader's buffers, or to learn whether a
    // repair has room to solve in; null when none can be had: running out of memory is an
    // answer the module hands back, not an exception.
    [[nodiscard]] virtual ZeroedMemory allocate(std::size_t bytes) = 0;

    // Opens a file for reading, letting others read it too; null when it cannot be.
    [[nodiscard]] virtual std::unique_ptr<File> openForReading(const std::string& path) = 0;
    // Creates the file for writing, replacing any file of that name (a link there is
    // replaced itself); null when it cannot be.
    [[nodiscard]] virtual std::unique_ptr<File> createFile(const std::string& path) = 0;
    // Whether something other than a folder has that name.
    [[nodiscard]] virtual bool fileExists(const std::string& path) = 0;
    [[nodiscard]] virtual bool removeFile(const std::string& path) = 0;
    // Removes a file that a killed process left (nobody holds it); false, and the file
    // stays, while anybody holds it.
    [[nodiscard]] virtual bool removeAbandonedFile(const std::string& path) = 0;
    // Gives a file another name in its folder, replacing what has that name.
    [[nodiscard]] virtual bool moveReplacing(const std::string& from, const std::string& to) = 0;
    // The plain files directly in the folder; empty when it cannot be read.
    [[nodiscard]] virtual std::vector<FolderFile> filesIn(const std::string& folder) = 0;
    // Which file the path names, to tell two names of one file apart from two files (names
    // differing only in case on Windows, links); none when it cannot be told.
    [[nodiscard]] virtual std::optional<FileIdentity> identityOf(const std::string& path) = 0;
    // The path separator of the system: '\\' on Windows, '/' elsewhere.
    [[nodiscard]] virtual char pathSeparator() const = 0;
};

}  // namespace zarn::recovery
