#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zarn {

// A file time as Windows keeps it: 100-nanosecond intervals since 1601-01-01 UTC.
using FileTime = std::uint64_t;

struct FileTimes {
    FileTime creation = 0;
    FileTime lastAccess = 0;
    FileTime lastWrite = 0;
};

// Attribute bits as Windows reports them; the POSIX side maps what it can.
inline constexpr std::uint32_t kAttributeReadOnly = 0x1;
inline constexpr std::uint32_t kAttributeHidden = 0x2;
inline constexpr std::uint32_t kAttributeSystem = 0x4;
inline constexpr std::uint32_t kAttributeDirectory = 0x10;
inline constexpr std::uint32_t kAttributeArchive = 0x20;
// Not a file that holds data: a device, a pipe or a socket (Windows says so of a device).
inline constexpr std::uint32_t kAttributeDevice = 0x40;
inline constexpr std::uint32_t kAttributeNormal = 0x80;

// Whether other openers may read the file while we hold it.
enum class Sharing { Exclusive, OthersMayRead };

// What a newly created file is opened for.
enum class CreateAccess { Write, ReadWrite };

// The system's error number (errno, GetLastError) of the latest failed call of this
// thread, as the platform noted it; 0 when the failure had no reason the system gave
// (a file that ends early). A caller that reports a failure clears it before the calls
// whose failure it reports.
[[nodiscard]] int lastSystemError();
void noteSystemError(int code);
inline void clearSystemError() {
    noteSystemError(0);
}

// Part of a file seen read-only through memory, released when the object goes.
class MappedBytes {
public:
    virtual ~MappedBytes() = default;
    [[nodiscard]] virtual std::span<const std::uint8_t> bytes() const = 0;
    // False once a byte of the view could not be had from the file: it was cut shorter
    // than the view while it was read, or the system could not read the storage. The
    // view then reads as zeros from there on, so what came out of it is not the file's.
    [[nodiscard]] virtual bool intact() const = 0;
};

// An open file. Positions and lengths are 64-bit. Every operation reports failure
// through its result; nothing throws.
class File {
public:
    virtual ~File() = default;

    // Length of the file in bytes; 0 when it cannot be told.
    [[nodiscard]] virtual std::uint64_t length() = 0;
    [[nodiscard]] virtual bool seekTo(std::uint64_t offset) = 0;
    // Reads until the buffer is full, the file ends or an error occurs; returns the bytes read.
    [[nodiscard]] virtual std::size_t readInto(std::span<std::uint8_t> buffer) = 0;
    // Writes until every byte is down or an error occurs; returns the bytes written.
    [[nodiscard]] virtual std::size_t writeFrom(std::span<const std::uint8_t> bytes) = 0;
    [[nodiscard]] virtual FileTimes times() = 0;
    [[nodiscard]] virtual bool setTimes(const FileTimes& times) = 0;
    // Reads from offset until the buffer is full, the file ends or an error occurs,
    // without moving the position that readInto and writeFrom use; another thread may
    // call it while this file is being written. Returns the bytes read. A file that
    // cannot read this way reads nothing.
    [[nodiscard]] virtual std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
        (void)offset;
        (void)buffer;
        return 0;
    }
    // Writes the bytes at offset, until every byte is down or an error occurs, for a
    // file that one thread writes while others read or write other files. Returns the
    // bytes written. Files that cannot write at a position without their own position
    // write through it: seekTo, then writeFrom.
    [[nodiscard]] virtual std::size_t writeAt(std::uint64_t offset,
                                              std::span<const std::uint8_t> bytes) {
        return seekTo(offset) ? writeFrom(bytes) : 0;
    }
    // A view of count bytes from offset, read-only, with no copy of the bytes: the
    // system's page cache itself. Nothing when the range passes the file's end, when
    // this file cannot be mapped, or when the system refuses; the caller then reads the
    // bytes with readAt. Every view of the file must go before the file does.
    [[nodiscard]] virtual std::unique_ptr<MappedBytes> mapForReading(std::uint64_t offset,
                                                                     std::size_t count) {
        (void)offset;
        (void)count;
        return nullptr;
    }
    // Reserves room on the storage for the file to reach `length` bytes, without changing
    // its length, so that the writes that fill it need not find room block by block (on
    // ext4 that search took a third of a join's time). False where the system has no
    // such reservation or refuses it; the writes then find their room as they go.
    [[nodiscard]] virtual bool reserve(std::uint64_t length) {
        (void)length;
        return false;
    }
    // The system's own handle of the file (a descriptor on POSIX, a HANDLE on Windows),
    // for a transfer that the kernel makes between two files from their positions.
    // Nothing when the file has none, or when every byte must pass through this
    // object's own reads and writes (a decorator that counts or fails them).
    [[nodiscard]] virtual std::optional<std::intptr_t> systemHandle() { return std::nullopt; }

    // The system's error number of this file's latest failed read or write, so that a
    // failed transfer can tell which of its two files gave out; 0 when none failed.
    [[nodiscard]] virtual int lastError() const { return lastError_; }
    // Records why an operation on this file failed, here and for the thread.
    void noteError(int code) {
        lastError_ = code;
        noteSystemError(code);
    }

private:
    int lastError_ = 0;
};

// A plain file directly in a folder, as a listing gives it.
struct FolderFile {
    std::string name;
    std::uint64_t length = 0;
};

// Identity of a file on its volume, to tell whether two paths name the same file.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Where a transfer buffer starts within a page. Segment data lies 8 or 652 bytes past a
// page boundary of its file; a page-aligned buffer would put the destination of every
// copy into the page cache just past its source modulo 4096, which the processor takes
// for a dependency between the two ("4K aliasing") and the copy runs at a quarter of its
// speed. Half a page apart, no copy of the program's meets that stall.
inline constexpr std::size_t kTransferBufferPageOffset = 2048;

// One file that several threads move bytes into at once, each piece at offsets of its
// own (the pieces of a join). Made by FileSystem::shareTarget; the file must outlive it.
class SharedTarget {
public:
    virtual ~SharedTarget() = default;
    // Moves count bytes from offset fromAt of from to offset toAt of the shared file, as
    // FileSystem::moveDataAt does, with the calling thread's own scratch. Returns the bytes
    // moved; fewer than count means the move failed there.
    [[nodiscard]] virtual std::uint64_t moveInto(File& from, std::uint64_t fromAt,
                                                 std::uint64_t toAt, std::uint64_t count,
                                                 std::span<std::uint8_t> scratch) = 0;
    // Whether the file's pages come as huge pages (a tmpfs mounted to give them): the
    // moves then fault in few pages each and seldom wait for one another.
    [[nodiscard]] virtual bool inHugePages() const { return false; }
};

// The files and folders of the system: opening, creating, listing, renaming and
// removing them, and moving bytes between open files.
class FileSystem {
public:
    virtual ~FileSystem();

    [[nodiscard]] virtual std::unique_ptr<File> openForReading(const std::string& path,
                                                               Sharing sharing) = 0;
    // Opens an existing file for reading and writing, exclusively.
    [[nodiscard]] virtual std::unique_ptr<File> openForUpdate(const std::string& path) = 0;
    // Creates the file, replacing any file of that name, and gives it the attribute word.
    // A link (or any other entry that is not a folder) at the name is replaced itself:
    // nothing is ever written where a link points.
    [[nodiscard]] virtual std::unique_ptr<File> createFile(const std::string& path,
                                                           CreateAccess access,
                                                           std::uint32_t attributes) = 0;
    // Creates a file that does not exist yet; fails when anything, a dangling link
    // included, has that name.
    [[nodiscard]] virtual std::unique_ptr<File> createNewFile(const std::string& path,
                                                              CreateAccess access,
                                                              std::uint32_t attributes) = 0;
    // Whether something other than a folder has that name: a file, or a link, dangling
    // or not, which creating a file of that name would replace.
    [[nodiscard]] virtual bool fileExists(const std::string& path) = 0;
    // The attribute word of a file or folder; nothing when it does not exist.
    [[nodiscard]] virtual std::optional<std::uint32_t> attributesOf(const std::string& path) = 0;
    [[nodiscard]] virtual std::optional<FileIdentity> identityOf(const std::string& path) = 0;
    // Creates one folder level; the parent must exist. False when it was not created.
    [[nodiscard]] virtual bool createFolder(const std::string& path) = 0;
    [[nodiscard]] virtual bool removeFile(const std::string& path) = 0;
    // Removes a folder that holds nothing; false when it holds something or cannot go.
    [[nodiscard]] virtual bool removeEmptyFolder(const std::string& path) = 0;
    // Removes a file that a job of another process left when that process was killed: a
    // file is held (locked, or unshared) by the process that made it for as long as it is
    // open, so a file nobody holds is nobody's work. False, and the file stays, while
    // anybody holds it.
    [[nodiscard]] virtual bool removeAbandonedFile(const std::string& path) = 0;
    // Gives a file another name in the same folder in one step, replacing what has that
    // name (a link there is replaced itself).
    [[nodiscard]] virtual bool moveReplacing(const std::string& from, const std::string& to) = 0;
    // The plain files directly in the folder (a link counts as what it leads to), in no
    // particular order; empty when the folder cannot be read.
    [[nodiscard]] virtual std::vector<FolderFile> filesIn(const std::string& folder) = 0;
    // A file the job is writing and has not finished; several may be unfinished at once
    // (the segments of a split in flight). Should the process end before they are
    // finished (an error, an interrupt), they are removed, so that nothing half written
    // is left looking like a finished file. Empty forgets every one of them.
    virtual void noteUnfinishedFile(const std::string& path) = 0;
    // A file noted unfinished has its last byte in: it stays whatever happens next.
    virtual void noteFinishedFile(const std::string& path) = 0;
    // Writes a whole small file through a temporary name and a rename, so a reader
    // never finds it half written.
    [[nodiscard]] virtual bool replaceFileContents(const std::string& path,
                                                   std::span<const std::uint8_t> bytes) = 0;

    // Moves count bytes from the current position of one file to the current position
    // of the other. scratch is the caller's buffer for systems that need one. Returns
    // the bytes moved; fewer than count means the move failed there.
    [[nodiscard]] virtual std::uint64_t moveData(File& from, File& to, std::uint64_t count,
                                                 std::span<std::uint8_t> scratch);
    // Moves count bytes from offset fromAt of one file to offset toAt of the other
    // without touching either file's position, so that several moves, each with its own
    // scratch, can run at once on different threads. Returns the bytes moved; fewer than
    // count means the move failed there.
    [[nodiscard]] virtual std::uint64_t moveDataAt(File& from, std::uint64_t fromAt, File& to,
                                                   std::uint64_t toAt, std::uint64_t count,
                                                   std::span<std::uint8_t> scratch);
    // A way for several threads to move bytes into target at once, where the system
    // writes one file faster that way than a move at a time; nothing where it would not,
    // and the caller then moves one piece after the other with moveDataAt.
    [[nodiscard]] virtual std::unique_ptr<SharedTarget> shareTarget(File& target);

    // The path separator of this system: '\\' on Windows, '/' elsewhere.
    [[nodiscard]] virtual char pathSeparator() const = 0;
};

// Sees each piece of a copy through a buffer once it is written, in order.
using CopyObserver = std::function<void(std::span<const std::uint8_t> written)>;

// Moves data through the caller's buffer with plain reads and writes. The generic form
// of FileSystem::moveData, also used where a faster way is not available, and where the
// bytes must be seen on their way (observe, when given).
[[nodiscard]] std::uint64_t copyThroughBuffer(File& from, File& to, std::uint64_t count,
                                              std::span<std::uint8_t> scratch,
                                              const CopyObserver& observe = {});

// The same through the caller's buffer with reads and writes at positions: the generic
// form of FileSystem::moveDataAt.
[[nodiscard]] std::uint64_t copyAtThroughBuffer(File& from, std::uint64_t fromAt, File& to,
                                                std::uint64_t toAt, std::uint64_t count,
                                                std::span<std::uint8_t> scratch);

}  // namespace zarn
