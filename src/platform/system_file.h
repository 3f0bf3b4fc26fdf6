#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/platform.h"

namespace zarn {

// An open file of the system this program is built for, closed when the object goes:
// a descriptor on Linux, a HANDLE on Windows, kept as the system handle the port hands
// out. On Linux reads and writes are sequential from the descriptor's own position,
// which moveData shares, so both ways of moving data keep it right. On Windows every
// read and write names its offset, taken from the position this object keeps, so that
// readAt on another thread cannot move where the next write lands.
class SystemFile final : public File {
public:
    explicit SystemFile(std::intptr_t handle) : handle_(handle) {}
    ~SystemFile() override;
    SystemFile(const SystemFile&) = delete;
    SystemFile& operator=(const SystemFile&) = delete;

    [[nodiscard]] std::uint64_t length() override;
    [[nodiscard]] bool seekTo(std::uint64_t offset) override;
    [[nodiscard]] std::size_t readInto(std::span<std::uint8_t> buffer) override;
    [[nodiscard]] std::size_t writeFrom(std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] FileTimes times() override;
    [[nodiscard]] bool setTimes(const FileTimes& times) override;
    [[nodiscard]] std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override;
    [[nodiscard]] std::size_t writeAt(std::uint64_t offset,
                                      std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] std::unique_ptr<MappedBytes> mapForReading(std::uint64_t offset,
                                                             std::size_t count) override;
    [[nodiscard]] bool reserve(std::uint64_t length) override;
    [[nodiscard]] std::optional<std::intptr_t> systemHandle() override { return handle_; }

    [[nodiscard]] std::intptr_t handle() const { return handle_; }

private:
    std::intptr_t handle_;
    // Where the next readInto or writeFrom goes on Windows; Linux keeps it in the
    // descriptor.
    std::uint64_t position_ = 0;
};

// How an existing file is opened; the share mode each use asks for. Linux makes the
// share mode an advisory lock that other openers through this port respect, as Windows
// enforces it between its openers.
enum class OpenKind { ReadShared, ReadExclusive, Update };

[[nodiscard]] std::unique_ptr<SystemFile> openExisting(const std::string& path, OpenKind kind);
// Replaces what has the name; a link there is replaced itself, never followed. The file
// gets the attribute word as far as a plain file can carry it.
[[nodiscard]] std::unique_ptr<SystemFile> createReplacing(const std::string& path,
                                                          CreateAccess access,
                                                          std::uint32_t attributes);
// Creates a file only where nothing has the name.
[[nodiscard]] std::unique_ptr<SystemFile> createNew(const std::string& path, CreateAccess access,
                                                    std::uint32_t attributes);

}  // namespace zarn
