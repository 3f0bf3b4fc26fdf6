#include "platform/posix/huge_pages.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <iterator>
#include <string>

namespace zarn::posix {

namespace {

constexpr long kHugePage = 2L << 20;

// The next space-separated field of line from at on, which moves past it.
std::string_view nextField(std::string_view line, std::size_t& at) {
    while (at < line.size() && line[at] == ' ')
        ++at;
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ')
        ++at;
    return line.substr(start, at - start);
}

// Whether the comma-separated options hold option exactly.
bool holdsOption(std::string_view options, std::string_view option) {
    while (!options.empty()) {
        const std::size_t comma = options.find(',');
        if (options.substr(0, comma) == option) return true;
        if (comma == std::string_view::npos) break;
        options.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

// A line of mountinfo: "36 35 0:33 / /dev/shm rw,relatime shared:5 - tmpfs tmpfs rw,size=..."
// The third field is the device; after the lone "-" come the file system's type, its
// source and the options of its superblock, where tmpfs keeps huge=.
bool mountGivesHugePages(std::string_view mountinfo, unsigned major, unsigned minor) {
    const std::string device = std::to_string(major) + ":" + std::to_string(minor);
    while (!mountinfo.empty()) {
        const std::size_t end = mountinfo.find('\n');
        const std::string_view line = mountinfo.substr(0, end);
        mountinfo.remove_prefix(end == std::string_view::npos ? mountinfo.size() : end + 1);
        std::size_t at = 0;
        (void)nextField(line, at);
        (void)nextField(line, at);
        if (nextField(line, at) != device) continue;
        for (std::string_view field = nextField(line, at); !field.empty();
             field = nextField(line, at)) {
            if (field != "-") continue;
            if (nextField(line, at) != "tmpfs") return false;
            (void)nextField(line, at);
            const std::string_view options = nextField(line, at);
            return holdsOption(options, "huge=always") || holdsOption(options, "huge=within_size");
        }
    }
    return false;
}

bool fileGetsHugePages(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return false;
    if (status.st_blksize >= kHugePage) return true;
    std::ifstream file("/proc/self/mountinfo");
    if (!file) return false;
    const std::string mountinfo{std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>()};
    return mountGivesHugePages(mountinfo, ::major(status.st_dev), ::minor(status.st_dev));
}

}  // namespace zarn::posix
