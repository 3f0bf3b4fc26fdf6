#pragma once

#include <string_view>

namespace zarn::posix {

// Whether the mount of device major:minor that mountinfo (the text of
// /proc/self/mountinfo) lists keeps its files' pages in huge pages as they are written:
// a tmpfs mounted with huge=always or huge=within_size. False for a device it does not
// list, and for huge=advise, which only a program that asks for them gets.
[[nodiscard]] bool mountGivesHugePages(std::string_view mountinfo, unsigned major, unsigned minor);

// Whether the file behind descriptor has its pages in huge pages as it is written: it
// says so already (a block size of a huge page: huge=always, or every tmpfs forced to),
// or its mount does. False when it cannot be told.
[[nodiscard]] bool fileGetsHugePages(int descriptor);

}  // namespace zarn::posix
