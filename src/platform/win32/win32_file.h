#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/win32/windows_headers.h"

namespace zarn::win32 {

// An open file handle; closed when the object goes. Every read and write names its
// offset, taken from the position this object keeps, so that readAt on another thread
// cannot move where the next write lands; the handle's own file pointer is not used.
class Win32File final : public File {
public:
    explicit Win32File(HANDLE handle) : handle_(handle) {}
    ~Win32File() override;
    Win32File(const Win32File&) = delete;
    Win32File& operator=(const Win32File&) = delete;

    [[nodiscard]] std::uint64_t length() override;
    [[nodiscard]] bool seekTo(std::uint64_t offset) override;
    [[nodiscard]] std::size_t readInto(std::span<std::uint8_t> buffer) override;
    [[nodiscard]] std::size_t writeFrom(std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] FileTimes times() override;
    [[nodiscard]] bool setTimes(const FileTimes& times) override;
    [[nodiscard]] std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override;
    [[nodiscard]] std::size_t writeAt(std::uint64_t offset,
                                      std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] std::optional<std::intptr_t> systemHandle() override {
        return reinterpret_cast<std::intptr_t>(handle_);
    }

    [[nodiscard]] HANDLE handle() const { return handle_; }

private:
    HANDLE handle_;
    std::uint64_t position_ = 0;
};

// How an existing file is opened, with the share mode each use asks for.
enum class OpenKind { ReadShared, ReadExclusive, Update };

[[nodiscard]] std::unique_ptr<Win32File> openExisting(const std::string& path, OpenKind kind);
// Creates the file, replacing one of that name, with the attribute word as far as a
// plain file can carry it.
[[nodiscard]] std::unique_ptr<Win32File> createReplacing(const std::string& path,
                                                         CreateAccess access,
                                                         std::uint32_t attributes);

// Creates the file only where nothing has the name.
[[nodiscard]] std::unique_ptr<Win32File> createNew(const std::string& path, CreateAccess access,
                                                   std::uint32_t attributes);

// The attributes of a stored attribute word that a newly created file can be given.
[[nodiscard]] DWORD creatableAttributes(std::uint32_t attributes);

}  // namespace zarn::win32
