#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/platform.h"

namespace zarn::posix {

// An open file descriptor. Reads and writes are sequential from the descriptor's own
// position, which moveData shares, so both ways of moving data keep it right.
class PosixFile final : public File {
public:
    explicit PosixFile(int descriptor) : descriptor_(descriptor) {}
    ~PosixFile() override;
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    [[nodiscard]] std::uint64_t length() override;
    [[nodiscard]] bool seekTo(std::uint64_t offset) override;
    [[nodiscard]] std::size_t readInto(std::span<std::uint8_t> buffer) override;
    [[nodiscard]] std::size_t writeFrom(std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] FileTimes times() override;
    [[nodiscard]] bool setTimes(const FileTimes& times) override;
    [[nodiscard]] std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override;
    [[nodiscard]] std::size_t writeAt(std::uint64_t offset,
                                      std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] std::optional<std::intptr_t> systemHandle() override { return descriptor_; }

    [[nodiscard]] int descriptor() const { return descriptor_; }

private:
    int descriptor_;
};

// How a file is opened; the share mode becomes an advisory lock that other openers
// through this port respect, as Windows enforces it between its openers.
enum class OpenKind { ReadShared, ReadExclusive, Update };

[[nodiscard]] std::unique_ptr<PosixFile> openExisting(const std::string& path, OpenKind kind);
// Replaces what has the name; a link there is replaced itself, never followed.
[[nodiscard]] std::unique_ptr<PosixFile> createReplacing(const std::string& path,
                                                         CreateAccess access,
                                                         std::uint32_t attributes);
// Creates a file only where nothing has the name.
[[nodiscard]] std::unique_ptr<PosixFile> createNew(const std::string& path, CreateAccess access,
                                                   std::uint32_t attributes);

// The attribute word Windows would give this file or folder.
[[nodiscard]] std::optional<std::uint32_t> attributesOfPath(const std::string& path);

// The ways bytes move from one file to another: inside the kernel (copy_file_range),
// or through the caller's buffer with reads and writes. Best lets transferWayFor choose;
// the other two force one way, for tests of each.
enum class TransferWay { Best, KernelCopy, ThroughBuffer };

// Moves count bytes between the files' positions (moveBetween) or from and to the given
// offsets without touching the positions (moveBetweenAt), the way transferWayFor picks,
// and through scratch (and the files' own reads and writes) where the kernel cannot.
[[nodiscard]] std::uint64_t moveBetween(File& from, File& to, std::uint64_t count,
                                        std::span<std::uint8_t> scratch, TransferWay allowed);
[[nodiscard]] std::uint64_t moveBetweenAt(File& from, std::uint64_t fromAt, File& to,
                                          std::uint64_t toAt, std::uint64_t count,
                                          std::span<std::uint8_t> scratch, TransferWay allowed);

}  // namespace zarn::posix
