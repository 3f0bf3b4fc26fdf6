#include "platform/win32/win32_file.h"
#include "platform/system_file.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zarn {

namespace {

// ReadFile and WriteFile count in 32 bits; larger transfers go in pieces of this size.
constexpr std::size_t kLargestPiece = std::size_t{1} << 30;

FileTime fromFiletime(const FILETIME& time) {
    return (static_cast<FileTime>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME toFiletime(FileTime time) {
    FILETIME result;
    result.dwLowDateTime = static_cast<DWORD>(time & 0xFFFFFFFFu);
    result.dwHighDateTime = static_cast<DWORD>(time >> 32);
    return result;
}

OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return where;
}

// Moves count bytes at offset in pieces that ReadFile and WriteFile can count, one call
// (read or write) a piece, until every byte is through, a call fails or one moves
// nothing; a failed call's reason is noted on the file. On a handle opened for plain (not
// overlapped) use, a read or write at an offset still completes before it returns. At the
// end of the file a read at an offset fails with ERROR_HANDLE_EOF where a plain read
// returns nothing: for a read (endIsNoFailure) that is the end, not a failure.
template <typename Call>
std::size_t inPieces(File& file, std::uint64_t offset, std::size_t count, bool endIsNoFailure,
                     Call call) {
    std::size_t done = 0;
    while (done < count) {
        const auto piece = static_cast<DWORD>(std::min(count - done, kLargestPiece));
        OVERLAPPED where = at(offset + done);
        DWORD moved = 0;
        if (!call(done, piece, moved, where)) {
            const DWORD error = GetLastError();
            if (!endIsNoFailure || error != ERROR_HANDLE_EOF)
                file.noteError(static_cast<int>(error));
            break;
        }
        if (moved == 0) break;
        done += moved;
    }
    return done;
}

std::size_t readFrom(File& file, HANDLE handle, std::uint64_t offset,
                     std::span<std::uint8_t> buffer) {
    return inPieces(file, offset, buffer.size(), true,
                    [&](std::size_t done, DWORD piece, DWORD& got, OVERLAPPED& where) {
                        return ReadFile(handle, buffer.data() + done, piece, &got, &where) != FALSE;
                    });
}

std::size_t writeTo(File& file, HANDLE handle, std::uint64_t offset,
                    std::span<const std::uint8_t> bytes) {
    return inPieces(file, offset, bytes.size(), false,
                    [&](std::size_t done, DWORD piece, DWORD& put, OVERLAPPED& where) {
                        return WriteFile(handle, bytes.data() + done, piece, &put, &where) != FALSE;
                    });
}

HANDLE handleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::unique_ptr<SystemFile> wrap(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE) {
        noteSystemError(static_cast<int>(GetLastError()));
        return nullptr;
    }
    return std::make_unique<SystemFile>(reinterpret_cast<std::intptr_t>(handle));
}

std::nullptr_t failWith(DWORD code) {
    SetLastError(code);
    noteSystemError(static_cast<int>(code));
    return nullptr;
}

// Others may delete a file while it is being made (nothing else), so that an unfinished
// file can go at once when the process ends. A reparse point at the name is opened
// itself, never followed.
HANDLE createHandle(const std::string& path, DWORD access, DWORD disposition, DWORD attributes) {
    return CreateFileA(path.c_str(), access, FILE_SHARE_DELETE, nullptr, disposition,
                       attributes | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

DWORD rightsFor(CreateAccess access) {
    return access == CreateAccess::ReadWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE;
}

}  // namespace

SystemFile::~SystemFile() {
    CloseHandle(handleOf(handle_));
}

std::uint64_t SystemFile::length() {
    DWORD high = 0;
    const DWORD low = GetFileSize(handleOf(handle_), &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return 0;
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

bool SystemFile::seekTo(std::uint64_t offset) {
    // Where the system's own pointer could not be set either.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    position_ = offset;
    return true;
}

std::size_t SystemFile::readInto(std::span<std::uint8_t> buffer) {
    const std::size_t got = readFrom(*this, handleOf(handle_), position_, buffer);
    position_ += got;
    return got;
}

std::size_t SystemFile::readAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
    return readFrom(*this, handleOf(handle_), offset, buffer);
}

std::size_t SystemFile::writeFrom(std::span<const std::uint8_t> bytes) {
    const std::size_t put = writeTo(*this, handleOf(handle_), position_, bytes);
    position_ += put;
    return put;
}

std::size_t SystemFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    return writeTo(*this, handleOf(handle_), offset, bytes);
}

// The allocation size reserves clusters and leaves the end of file where it is; what is
// left over past the end is given back when the file is closed.
bool SystemFile::reserve(std::uint64_t length) {
    if (length == 0 || length > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) {
        return false;
    }
    FILE_ALLOCATION_INFO info{};
    info.AllocationSize.QuadPart = static_cast<LONGLONG>(length);
    return SetFileInformationByHandle(handleOf(handle_), FileAllocationInfo, &info, sizeof info) !=
           0;
}

FileTimes SystemFile::times() {
    FILETIME creation{};
    FILETIME lastAccess{};
    FILETIME lastWrite{};
    if (!GetFileTime(handleOf(handle_), &creation, &lastAccess, &lastWrite)) return {};
    return {fromFiletime(creation), fromFiletime(lastAccess), fromFiletime(lastWrite)};
}

bool SystemFile::setTimes(const FileTimes& times) {
    // A time of 0 leaves that time of the file as it is, which is what a set made where
    // the creation time was unknown needs.
    const FILETIME creation = toFiletime(times.creation);
    const FILETIME lastAccess = toFiletime(times.lastAccess);
    const FILETIME lastWrite = toFiletime(times.lastWrite);
    return SetFileTime(handleOf(handle_), &creation, &lastAccess, &lastWrite) != FALSE;
}

std::unique_ptr<SystemFile> openExisting(const std::string& path, OpenKind kind) {
    DWORD access = GENERIC_READ;
    DWORD share = 0;
    switch (kind) {
        case OpenKind::ReadShared:
            share = FILE_SHARE_READ;
            break;
        case OpenKind::ReadExclusive:
            break;
        case OpenKind::Update: {
            // As for replacing: a read-only file is not opened for writing, even where
            // the system would let an administrator do it.
            const DWORD existing = GetFileAttributesA(path.c_str());
            if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_READONLY) != 0) {
                return failWith(ERROR_ACCESS_DENIED);
            }
            access |= GENERIC_WRITE;
            break;
        }
    }
    return wrap(CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
}

DWORD win32::creatableAttributes(std::uint32_t attributes) {
    // The bits a plain file can be created with. Directory, device, sparse, reparse,
    // compression, encryption and offline bits describe how a file was stored where it
    // came from, not something a new file can honestly claim.
    constexpr DWORD kCreatable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                 FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                 FILE_ATTRIBUTE_TEMPORARY;
    const DWORD kept = attributes & kCreatable;
    return kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
}

std::unique_ptr<SystemFile> createNew(const std::string& path, CreateAccess access,
                                      std::uint32_t attributes) {
    return wrap(
        createHandle(path, rightsFor(access), CREATE_NEW, win32::creatableAttributes(attributes)));
}

std::unique_ptr<SystemFile> createReplacing(const std::string& path, CreateAccess access,
                                            std::uint32_t attributes) {
    const DWORD wanted = win32::creatableAttributes(attributes);
    const DWORD existing = GetFileAttributesA(path.c_str());
    if (existing == INVALID_FILE_ATTRIBUTES) return createNew(path, access, attributes);
    // A link at the name is replaced itself: a set from elsewhere must not get its bytes
    // written wherever a link left in the output folder points.
    if ((existing & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        const BOOL removed = (existing & FILE_ATTRIBUTE_DIRECTORY) != 0
                                 ? RemoveDirectoryA(path.c_str())
                                 : DeleteFileA(path.c_str());
        if (!removed) return failWith(GetLastError());
        return createNew(path, access, attributes);
    }
    // A read-only file is never replaced. Windows refuses it by itself, Wine run by an
    // administrator does not, and the program must behave the same on both.
    if ((existing & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        return failWith(ERROR_ACCESS_DENIED);
    }
    // Windows replaces a hidden or system file only with one that keeps those bits,
    // while the caller asked for a file with attributes of its own.
    if ((existing & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    auto file = wrap(createHandle(path, rightsFor(access), CREATE_ALWAYS, wanted));
    if (file != nullptr) {
        // A replaced file does not take the new attributes everywhere (Wine keeps the
        // old ones), so they are set through the handle; zero times stay as they are.
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = wanted;
        SetFileInformationByHandle(handleOf(file->handle()), FileBasicInfo, &basic, sizeof(basic));
    }
    return file;
}

}  // namespace zarn
