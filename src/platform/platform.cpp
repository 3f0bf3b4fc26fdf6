#include "platform/platform.h"

#include <algorithm>

namespace zarn {

namespace {

// Per thread, as errno and GetLastError are, but kept until the next failure or clear,
// so that the calls made while a failure is handled cannot overwrite its reason.
thread_local int noted = 0;

}  // namespace

int lastSystemError() {
    return noted;
}

void noteSystemError(int code) {
    noted = code;
}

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

std::uint64_t copyAtThroughBuffer(File& from, std::uint64_t fromAt, File& to, std::uint64_t toAt,
                                  std::uint64_t count, std::span<std::uint8_t> scratch) {
    if (scratch.empty()) return 0;
    std::uint64_t moved = 0;
    while (moved < count) {
        const auto piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(count - moved, scratch.size()));
        const std::size_t got = from.readAt(fromAt + moved, scratch.first(piece));
        const std::size_t put = to.writeAt(toAt + moved, scratch.first(got));
        moved += put;
        if (got != piece || put != got) break;
    }
    return moved;
}

int commonExitCode(ExitReason reason, int transferError, int alreadyRunning) {
    switch (reason) {
        case ExitReason::Finished:
            return 0;
        case ExitReason::ChecksumFailed:
            return 1;
        case ExitReason::RepairFailed:
            return 6;
        case ExitReason::DirectoryError:
            return 3;
        case ExitReason::MemoryError:
            return 5;
        case ExitReason::Abandoned:
            return 99;
        case ExitReason::TransferError:
            return transferError;
        case ExitReason::AlreadyRunning:
            return alreadyRunning;
    }
    return transferError;
}

std::uint64_t Platform::moveData(File& from, File& to, std::uint64_t count,
                                 std::span<std::uint8_t> scratch) {
    return copyThroughBuffer(from, to, count, scratch);
}

std::uint64_t Platform::moveDataAt(File& from, std::uint64_t fromAt, File& to, std::uint64_t toAt,
                                   std::uint64_t count, std::span<std::uint8_t> scratch) {
    return copyAtThroughBuffer(from, fromAt, to, toAt, count, scratch);
}

}  // namespace zarn
