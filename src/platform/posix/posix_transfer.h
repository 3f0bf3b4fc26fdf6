#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/platform.h"
#include "platform/system_platform.h"

namespace zarn::posix {

// Moves count bytes between the files' positions (moveBetween) or from and to the given
// offsets without touching the positions (moveBetweenAt), the way transferWayFor picks,
// and through scratch (and the files' own reads and writes) where the kernel cannot.
[[nodiscard]] std::uint64_t moveBetween(File& from, File& to, std::uint64_t count,
                                        std::span<std::uint8_t> scratch, TransferWay allowed);
[[nodiscard]] std::uint64_t moveBetweenAt(File& from, std::uint64_t fromAt, File& to,
                                          std::uint64_t toAt, std::uint64_t count,
                                          std::span<std::uint8_t> scratch, TransferWay allowed);
// Moves into target from several threads at once, where transferWayFor takes them into
// its views; null where one move after the other does better.
[[nodiscard]] std::unique_ptr<SharedTarget> shareTarget(File& target, TransferWay allowed);

}  // namespace zarn::posix
