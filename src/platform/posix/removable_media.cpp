/*
 * Follows sysfs's link for a device number to the device's real folder, steps up to the disk when
 * that is a partition, and reads the disk's flag file there.
 */
#include "platform/posix/removable_media.h"

#include <cstdlib>
#include <memory>

#include "platform/posix/xdg_folders.h"

namespace zarn::posix {

namespace {

bool exists(const std::string& path) {
    return readSmallFile(path).has_value();
}

}  // namespace

bool isRemovableBlockDevice(const std::string& sysRoot, unsigned major, unsigned minor) {
    const std::string link =
        sysRoot + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
    // Given nullptr, realpath allocates the result with malloc, hence free as the deleter.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(link.c_str(), nullptr),
                                                               &std::free);
    if (!resolved) return false;
    std::string device(resolved.get());
    // Partitions keep no "removable" of their own; their disk is the folder above.
    if (exists(device + "/partition")) {
        const std::size_t slash = device.rfind('/');
        if (slash == std::string::npos || slash == 0) return false;
        device.resize(slash);
    }
    const auto flag = readSmallFile(device + "/removable");
    // The kernel ends the flag with a newline, so only the first character is compared.
    return flag.has_value() && flag->starts_with("1");
}

}  // namespace zarn::posix
