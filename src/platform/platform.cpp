#include "platform/platform.h"

#include <algorithm>

namespace zarn {

namespace {

// Per thread, as errno and GetLastError are, but kept until the next failure or clear,
// so that the calls made while a failure is handled cannot overwrite its reason.
thread_local int threadNote = 0;

// The one copy loop through a buffer: each piece is read, written and shown to the
// observer as written, until count bytes are down or a read or write falls short. The
// reader and writer are told how many bytes have moved before their piece.
template <typename ReadPiece, typename WritePiece>
std::uint64_t copyInPieces(std::uint64_t count, std::span<std::uint8_t> scratch,
                           ReadPiece readPiece, WritePiece writePiece,
                           const CopyObserver& observe) {
    if (scratch.empty()) return 0;
    std::uint64_t moved = 0;
    while (moved < count) {
        const auto piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(count - moved, scratch.size()));
        const std::size_t got = readPiece(moved, scratch.first(piece));
        const std::size_t put = writePiece(moved, scratch.first(got));
        if (observe) observe(scratch.first(put));
        moved += put;
        if (got != piece || put != got) break;
    }
    return moved;
}

}  // namespace

int lastSystemError() {
    return threadNote;
}

void noteSystemError(int code) {
    threadNote = code;
}

std::uint64_t copyThroughBuffer(File& from, File& to, std::uint64_t count,
                                std::span<std::uint8_t> scratch, const CopyObserver& observe) {
    return copyInPieces(
        count, scratch,
        [&](std::uint64_t, std::span<std::uint8_t> piece) { return from.readInto(piece); },
        [&](std::uint64_t, std::span<const std::uint8_t> piece) { return to.writeFrom(piece); },
        observe);
}

std::uint64_t copyAtThroughBuffer(File& from, std::uint64_t fromAt, File& to, std::uint64_t toAt,
                                  std::uint64_t count, std::span<std::uint8_t> scratch) {
    return copyInPieces(
        count, scratch,
        [&](std::uint64_t moved, std::span<std::uint8_t> piece) {
            return from.readAt(fromAt + moved, piece);
        },
        [&](std::uint64_t moved, std::span<const std::uint8_t> piece) {
            return to.writeAt(toAt + moved, piece);
        },
        {});
}

// Out of line, so that the ports' type information lives in this library alone, however
// many users outside it implement a role (the window module's shell).
FileSystem::~FileSystem() = default;
ProcessAndMemory::~ProcessAndMemory() = default;
Places::~Places() = default;
Shell::~Shell() = default;
Platform::~Platform() = default;

HandOverReply handOverReplyFrom(std::uint64_t value) {
    switch (value) {
        case static_cast<std::uint64_t>(HandOverReply::Loading):
        case static_cast<std::uint64_t>(HandOverReply::Busy):
        case static_cast<std::uint64_t>(HandOverReply::Shown):
        case static_cast<std::uint64_t>(HandOverReply::Refused):
            return static_cast<HandOverReply>(value);
        default:
            return HandOverReply::NoAnswer;
    }
}

int commonExitCode(ExitReason reason, int transferError, int alreadyRunning, int stopSignal) {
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
        case ExitReason::Interrupted:
            return 128 + (stopSignal != 0 ? stopSignal : kStopByInterrupt);
    }
    return transferError;
}

std::uint64_t FileSystem::moveData(File& from, File& to, std::uint64_t count,
                                   std::span<std::uint8_t> scratch) {
    return copyThroughBuffer(from, to, count, scratch);
}

std::uint64_t FileSystem::moveDataAt(File& from, std::uint64_t fromAt, File& to, std::uint64_t toAt,
                                     std::uint64_t count, std::span<std::uint8_t> scratch) {
    return copyAtThroughBuffer(from, fromAt, to, toAt, count, scratch);
}

std::unique_ptr<SharedTarget> FileSystem::shareTarget(File& /*target*/) {
    return nullptr;
}

}  // namespace zarn
