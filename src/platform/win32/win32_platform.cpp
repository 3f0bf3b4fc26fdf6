#include "platform/win32/win32_platform_state.h"

namespace zarn {

// Windows has no kernel copy between two files that the port could use, so every move
// goes through the caller's buffer whatever way is asked for.
SystemPlatform::SystemPlatform(TransferWay /*allowed*/) : state_(std::make_unique<State>()) {}

SystemPlatform::~SystemPlatform() {
    if (state_->instanceMutex != nullptr) CloseHandle(state_->instanceMutex);
}

std::uint64_t SystemPlatform::moveData(File& from, File& to, std::uint64_t count,
                                       std::span<std::uint8_t> scratch) {
    return Platform::moveData(from, to, count, scratch);
}

std::uint64_t SystemPlatform::moveDataAt(File& from, std::uint64_t fromAt, File& to,
                                         std::uint64_t toAt, std::uint64_t count,
                                         std::span<std::uint8_t> scratch) {
    return Platform::moveDataAt(from, fromAt, to, toAt, count, scratch);
}

// Several writers of one file at once are not measured to pay here: the join moves its
// pieces one after the other.
std::unique_ptr<SharedTarget> SystemPlatform::shareTarget(File& target) {
    return Platform::shareTarget(target);
}

InstanceScope SystemPlatform::instanceScope() const {
    return InstanceScope::EveryStart;
}

char SystemPlatform::pathSeparator() const {
    return '\\';
}

}  // namespace zarn
