#pragma once

#include <string>

namespace zarn::posix {

// Whether the block device major:minor is removable, as the kernel's sysfs under
// sysRoot (normally "/sys") says. A partition answers for its disk. False when the
// device is not a block device sysfs knows (network and virtual file systems).
[[nodiscard]] bool isRemovableBlockDevice(const std::string& sysRoot, unsigned major,
                                          unsigned minor);

}  // namespace zarn::posix
