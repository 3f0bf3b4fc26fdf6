#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace zarn {

// The file a join writes until every byte is in: in the output folder, so that it takes
// the final name in one step, under a name that says it is partial (a leading dot hides
// it on Linux). A failed or interrupted join removes it, and the file it was to replace
// stays as it was.
struct PartialFile {
    std::string path;
    std::unique_ptr<File> file;
};

// The partial name for `name`: "." + name + ".partial", with a number before ".partial"
// from the second attempt on. A long name is cut (never inside a UTF-8 character) so
// that the partial name is no longer than the final one.
[[nodiscard]] std::string partialFileName(std::string_view name, unsigned attempt);

// Creates the partial file of `name` in `folder`, never over an existing file or link:
// a name in use by a live job's partial file moves on to the next number, and one that a
// killed job left (nobody holds it open) is removed and its name taken. Nothing when
// it cannot be created; the path it tried is then in `triedPath`.
[[nodiscard]] std::optional<PartialFile> createPartialFile(
    Platform& platform, std::string_view folder, std::string_view name, CreateAccess access,
    std::uint32_t attributes, std::string& triedPath);

// Gives the finished file its final name, replacing what had it. False when it could
// not; the partial file then still exists.
[[nodiscard]] bool finishPartialFile(Platform& platform, PartialFile& partial,
                                     const std::string& finalPath);

// Closes and removes a partial file that will not be finished.
void discardPartialFile(Platform& platform, PartialFile& partial);

}  // namespace zarn
