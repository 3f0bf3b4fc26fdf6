#include "platform/platform.h"

#include <algorithm>

namespace zarn {

std::uint64_t copyThroughBuffer(File& from, File& to, std::uint64_t count,
                                std::span<std::uint8_t> scratch) {
    if (scratch.empty()) return 0;
    std::uint64_t moved = 0;
    while (moved < count) {
        const auto piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(count - moved, scratch.size()));
        const std::size_t got = from.readInto(scratch.first(piece));
        const std::size_t put = to.writeFrom(scratch.first(got));
        moved += put;
        if (got != piece || put != got) break;
    }
    return moved;
}

std::uint64_t Platform::moveData(File& from, File& to, std::uint64_t count,
                                 std::span<std::uint8_t> scratch) {
    return copyThroughBuffer(from, to, count, scratch);
}

}  // namespace zarn
