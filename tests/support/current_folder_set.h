#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zarn::testing {

// Makes another folder the current one for as long as it lives.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& folder);
    ~InFolder();
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path before_;
};

// Turns the set of that prefix in the folder into one whose base is empty, as a segment
// named by a path of 8 characters or fewer gives: its segments are renamed "0001.zrn" on,
// its recovery files replaced by one volume named from the empty base (".par2",
// ".vol00+01.par2", as par2 names them). Returns the segments' new names, in order.
std::vector<std::string> giveSetAnEmptyBase(Platform& platform, const std::filesystem::path& folder,
                                            const std::string& prefix, std::uint32_t segments);

}  // namespace zarn::testing
