#include "platform/posix/posix_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/posix/file_time_conversion.h"
#include "platform/system_file.h"

namespace zarn {

namespace {

// Large transfers go in pieces the kernel takes whole (it stops short of 2 GiB anyway).
constexpr std::size_t kLargestTransfer = std::size_t{1} << 30;
constexpr off_t kPageSize = 4096;

int descriptorOf(std::intptr_t handle) {
    return static_cast<int>(handle);
}

bool fitsOffset(std::uint64_t offset, std::uint64_t count) {
    constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    return offset <= kLargest && count <= kLargest - offset;
}

// Repeats one system read or write until the whole span is done, the file ends or a
// call fails, in pieces the kernel takes whole. step moves one piece of the span from
// the pointer it is given, the count done so far telling where, and returns what the
// system call returned; a failure is noted on the file.
template <typename Byte, typename Step>
std::size_t repeatUntilDone(File& file, std::span<Byte> bytes, Step step) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t piece = std::min(bytes.size() - done, kLargestTransfer);
        const ssize_t moved = step(bytes.data() + done, piece, done);
        if (moved < 0) {
            if (errno == EINTR) continue;
            file.noteError(errno);
            break;
        }
        if (moved == 0) break;
        done += static_cast<std::size_t>(moved);
    }
    return done;
}

posix::UnixTime unixTime(const struct statx_timestamp& stamp) {
    return posix::UnixTime{stamp.tv_sec, stamp.tv_nsec};
}

posix::UnixTime unixTime(const struct timespec& stamp) {
    return posix::UnixTime{stamp.tv_sec, static_cast<std::uint32_t>(stamp.tv_nsec)};
}

struct timespec timespecFor(FileTime time) {
    // A zero FileTime means "leave this time as it is", as it does for SetFileTime.
    if (time == 0) return {0, UTIME_OMIT};
    const posix::UnixTime unix = posix::unixFromFileTime(time);
    return {static_cast<time_t>(unix.seconds), static_cast<long>(unix.nanoseconds)};
}

int openRetrying(const char* path, int flags, mode_t mode = 0) {
    int descriptor = -1;
    do {
        descriptor = ::open(path, flags, mode);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) noteSystemError(errno);
    return descriptor;
}

// Null, with the reason noted for whoever reports the failure.
std::nullptr_t failWith(int code) {
    noteSystemError(code);
    return nullptr;
}

// True unless another opener holds a lock that rules this one out. A file system
// without locks does not keep a file from opening.
bool lockFor(int descriptor, int operation) {
    int status = 0;
    do {
        status = ::flock(descriptor, operation | LOCK_NB);
    } while (status != 0 && errno == EINTR);
    if (status == 0 || errno != EWOULDBLOCK) return true;
    // Another program has the file open, as Windows would say of a sharing violation.
    noteSystemError(EBUSY);
    return false;
}

bool isReadOnly(const struct stat& status) {
    return S_ISREG(status.st_mode) && (status.st_mode & S_IWUSR) == 0;
}

std::string lastNameOf(const std::string& path) {
    std::size_t end = path.find_last_not_of('/');
    if (end == std::string::npos) return {};
    const std::size_t slash = path.rfind('/', end);
    const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(begin, end + 1 - begin);
}

}  // namespace

SystemFile::~SystemFile() {
    // The descriptor is gone whatever close reports; retrying on EINTR could close a
    // descriptor another thread has just been given.
    ::close(descriptorOf(handle_));
}

std::uint64_t SystemFile::length() {
    struct stat status {};
    if (::fstat(descriptorOf(handle_), &status) != 0 || status.st_size < 0) return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

bool SystemFile::seekTo(std::uint64_t offset) {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
    return ::lseek(descriptorOf(handle_), static_cast<off_t>(offset), SEEK_SET) != -1;
}

std::size_t SystemFile::readInto(std::span<std::uint8_t> buffer) {
    const int descriptor = descriptorOf(handle_);
    return repeatUntilDone(*this, buffer,
                           [descriptor](std::uint8_t* at, std::size_t piece, std::size_t) {
                               return ::read(descriptor, at, piece);
                           });
}

std::size_t SystemFile::readAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
    const int descriptor = descriptorOf(handle_);
    return repeatUntilDone(
        *this, buffer,
        [descriptor, offset](std::uint8_t* at, std::size_t piece, std::size_t done) -> ssize_t {
            if (!fitsOffset(offset + done, 0)) return 0;
            return ::pread(descriptor, at, piece, static_cast<off_t>(offset + done));
        });
}

std::size_t SystemFile::writeFrom(std::span<const std::uint8_t> bytes) {
    const int descriptor = descriptorOf(handle_);
    return repeatUntilDone(*this, bytes,
                           [descriptor](const std::uint8_t* at, std::size_t piece, std::size_t) {
                               return ::write(descriptor, at, piece);
                           });
}

std::size_t SystemFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    const int descriptor = descriptorOf(handle_);
    return repeatUntilDone(*this, bytes,
                           [descriptor, offset](const std::uint8_t* at, std::size_t piece,
                                                std::size_t done) -> ssize_t {
                               if (!fitsOffset(offset + done, 0)) return 0;
                               return ::pwrite(descriptor, at, piece,
                                               static_cast<off_t>(offset + done));
                           });
}

// Not every file system keeps a creation time. Where there is none, the last-write
// time stands in for it, so that a join on Windows gives the rebuilt file a real date
// rather than 1601.
FileTimes SystemFile::times() {
    struct statx extended {};
    if (::statx(descriptorOf(handle_), "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT,
                STATX_ATIME | STATX_MTIME | STATX_BTIME, &extended) == 0) {
        FileTimes times;
        if ((extended.stx_mask & STATX_ATIME) != 0) {
            times.lastAccess = posix::fileTimeFromUnix(unixTime(extended.stx_atime));
        }
        if ((extended.stx_mask & STATX_MTIME) != 0) {
            times.lastWrite = posix::fileTimeFromUnix(unixTime(extended.stx_mtime));
        }
        times.creation = (extended.stx_mask & STATX_BTIME) != 0
                             ? posix::fileTimeFromUnix(unixTime(extended.stx_btime))
                             : times.lastWrite;
        return times;
    }
    struct stat status {};
    if (::fstat(descriptorOf(handle_), &status) != 0) return {};
    FileTimes times;
    times.lastAccess = posix::fileTimeFromUnix(unixTime(status.st_atim));
    times.lastWrite = fileTimeFromUnix(unixTime(status.st_mtim));
    times.creation = times.lastWrite;
    return times;
}

// A creation time cannot be set on Linux; the other two are what a restored file needs.
bool SystemFile::setTimes(const FileTimes& times) {
    const struct timespec stamps[2] = {timespecFor(times.lastAccess), timespecFor(times.lastWrite)};
    return ::futimens(descriptorOf(handle_), stamps) == 0;
}

std::unique_ptr<SystemFile> openExisting(const std::string& path, OpenKind kind) {
    const int access = kind == OpenKind::Update ? O_RDWR : O_RDONLY;
    // Not blocking while opening, so a FIFO without a writer cannot hang the caller.
    const int descriptor = openRetrying(path.c_str(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) return nullptr;
    auto file = std::make_unique<SystemFile>(descriptor);
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) return failWith(errno);

    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return failWith(errno);
    if (S_ISDIR(status.st_mode)) return failWith(EISDIR);
    // A read-only file refuses writers, even the superuser, as it does on Windows.
    if (kind == OpenKind::Update && isReadOnly(status)) return failWith(EACCES);
    if (!lockFor(descriptor, kind == OpenKind::ReadShared ? LOCK_SH : LOCK_EX)) return nullptr;
    // Inputs are read from start to end: the kernel may read further ahead. Only advice,
    // so a file system that takes none is no failure.
    if (kind != OpenKind::Update) (void)::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    return file;
}

namespace {

int createFlags(CreateAccess access) {
    return (access == CreateAccess::Write ? O_WRONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
}

// A new read-only file is made so at once; the descriptor still writes, since it created
// the file. O_EXCL with O_CREAT never follows a link at the name, dangling or not.
std::unique_ptr<SystemFile> createExclusive(const std::string& path, CreateAccess access,
                                            std::uint32_t attributes) {
    const bool readOnly = (attributes & kAttributeReadOnly) != 0;
    const int descriptor =
        openRetrying(path.c_str(), createFlags(access) | O_CREAT | O_EXCL, readOnly ? 0444 : 0666);
    if (descriptor < 0) return nullptr;
    return std::make_unique<SystemFile>(descriptor);
}

}  // namespace

std::unique_ptr<SystemFile> createNew(const std::string& path, CreateAccess access,
                                      std::uint32_t attributes) {
    return createExclusive(path, access, attributes);
}

std::unique_ptr<SystemFile> createReplacing(const std::string& path, CreateAccess access,
                                            std::uint32_t attributes) {
    // The name itself, not what a link there points to: a set from elsewhere must not
    // get its bytes written through a link that someone left in the output folder.
    struct stat before {};
    if (::lstat(path.c_str(), &before) != 0) {
        if (errno != ENOENT) return failWith(errno);
        return createExclusive(path, access, attributes);
    }
    if (S_ISDIR(before.st_mode)) return failWith(EISDIR);
    if (isReadOnly(before)) return failWith(EACCES);
    // A link, a pipe or a device at the name, or a file with other names that would all
    // change with it: the entry is replaced by a file of our own.
    if (!S_ISREG(before.st_mode) || before.st_nlink > 1) {
        if (S_ISREG(before.st_mode)) {
            // Still not while another opener holds the file, as for any replacement.
            const int held = openRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (held < 0) return nullptr;
            const SystemFile holder(held);
            if (!lockFor(held, LOCK_EX)) return nullptr;
        }
        if (::unlink(path.c_str()) != 0) return failWith(errno);
        return createExclusive(path, access, attributes);
    }

    const int descriptor = openRetrying(path.c_str(), createFlags(access));
    if (descriptor < 0) return nullptr;
    auto file = std::make_unique<SystemFile>(descriptor);

    // Locked before truncating, so a file another opener holds keeps its contents.
    if (!lockFor(descriptor, LOCK_EX)) return nullptr;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return failWith(errno);
    if (S_ISREG(status.st_mode)) {
        // Only a file that holds something is cut back. ext4 flushes a file that was
        // truncated to nothing when it is closed, which would make every new segment
        // wait for the disk.
        if (status.st_size != 0 && ::ftruncate(descriptor, 0) != 0) return failWith(errno);
        const bool readOnly = (attributes & kAttributeReadOnly) != 0;
        if (readOnly && ::fchmod(descriptor, status.st_mode & 07777 & ~mode_t{0222}) != 0) {
            return failWith(errno);
        }
    }
    return file;
}

std::optional<std::uint32_t> posix::attributesOfPath(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    std::uint32_t attributes = 0;
    if (S_ISDIR(status.st_mode)) {
        attributes = kAttributeDirectory;
    } else {
        // What Windows gives a file that was just written.
        attributes = kAttributeArchive;
        if (isReadOnly(status)) attributes |= kAttributeReadOnly;
    }
    const std::string name = lastNameOf(path);
    if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= kAttributeHidden;
    return attributes;
}

namespace {

// How far past the source's offset, modulo a page, the target's may lie before the
// kernel's copy stalls. Measured on 256 MiB copies (tmpfs, AMD EPYC): 8 bytes ahead
// runs 1.6-1.8x the time of 0, 16 is sometimes slow, 32 and more (64 to 3000 tried)
// run as fast as 0.
constexpr std::uint64_t kAliasingReach = 256;

// The one place where the way of a transfer is chosen. The kernel copies page by page
// from the source's pages to the target's. Where the target's offset lies just past the
// source's modulo a page (the 8 bytes of a later segment's header, split), every store
// of that copy sits just ahead of the loads that follow it, which the processor takes
// for a dependency ("4K aliasing"): such a copy runs far slower, and the bytes go
// through a buffer placed clear of it instead. Anywhere else the kernel's one copy beats
// two through a buffer: so every segment of a join goes that way, as its data starts 652
// or 8 bytes into the segment and the rebuilt file's offsets are whole KB, which puts
// the target at least 1016 bytes past the source. A file that keeps its handle to
// itself (a decorator that must see every byte) always goes through the buffer.
TransferWay transferWayFor(std::optional<std::intptr_t> from, std::optional<std::intptr_t> to,
                           std::uint64_t fromAt, std::uint64_t toAt, TransferWay allowed) {
    if (!from || !to || allowed == TransferWay::ThroughBuffer) return TransferWay::ThroughBuffer;
    if (allowed == TransferWay::KernelCopy) return TransferWay::KernelCopy;
    constexpr auto kPage = static_cast<std::uint64_t>(kPageSize);
    const std::uint64_t ahead = (toAt % kPage + kPage - fromAt % kPage) % kPage;
    return ahead == 0 || ahead >= kAliasingReach ? TransferWay::KernelCopy
                                                 : TransferWay::ThroughBuffer;
}

// The errors of copy_file_range that mean "not between these two files", as coreutils
// lists them; anything else (EIO, ENOSPC, EFBIG) is a real failure.
bool kernelCannotCopy(int error) {
    return error == EINVAL || error == EXDEV || error == ENOSYS || error == EOPNOTSUPP ||
           error == ETXTBSY || error == EPERM || error == EBADF;
}

// Copies with copy_file_range, from the descriptors' positions when the offsets are
// null, else from the offsets, which it advances. Returns the bytes copied and whether
// the rest should go through the buffer: the kernel cannot copy here, or found nothing
// to copy (some synthetic files report no data to it that read() still gives).
struct KernelCopied {
    std::uint64_t moved = 0;
    bool fallBack = false;
    // The system's reason when the copy failed for real, else 0.
    int error = 0;
};

// The kernel does not say which side of a failed copy gave out; a file that cannot grow,
// or a full or read-only file system, is the writing side, anything else (an I/O error)
// the reading side.
void noteCopyError(File& from, File& to, int code) {
    const bool writing =
        code == EFBIG || code == ENOSPC || code == EDQUOT || code == EROFS || code == EPIPE;
    (writing ? to : from).noteError(code);
}

KernelCopied copyInKernel(int from, off_t* fromAt, int to, off_t* toAt, std::uint64_t count) {
    KernelCopied result;
    while (result.moved < count) {
        const auto piece = static_cast<std::size_t>(
            std::min<std::uint64_t>(count - result.moved, kLargestTransfer));
        const ssize_t copied = ::copy_file_range(from, fromAt, to, toAt, piece, 0);
        if (copied > 0) {
            result.moved += static_cast<std::uint64_t>(copied);
            continue;
        }
        if (copied < 0 && errno == EINTR) continue;
        result.fallBack = copied == 0 || kernelCannotCopy(errno);
        if (!result.fallBack) result.error = errno;
        break;
    }
    return result;
}

}  // namespace

std::uint64_t posix::moveBetween(File& from, File& to, std::uint64_t count,
                                 std::span<std::uint8_t> scratch, TransferWay allowed) {
    const std::optional<std::intptr_t> fromHandle = from.systemHandle();
    const std::optional<std::intptr_t> toHandle = to.systemHandle();
    off_t fromAt = 0;
    off_t toAt = 0;
    if (fromHandle && toHandle) {
        fromAt = ::lseek(static_cast<int>(*fromHandle), 0, SEEK_CUR);
        toAt = ::lseek(static_cast<int>(*toHandle), 0, SEEK_CUR);
        if (fromAt < 0 || toAt < 0) allowed = TransferWay::ThroughBuffer;
    }
    if (transferWayFor(fromHandle, toHandle, static_cast<std::uint64_t>(fromAt),
                       static_cast<std::uint64_t>(toAt), allowed) == TransferWay::ThroughBuffer) {
        return copyThroughBuffer(from, to, count, scratch);
    }
    // The descriptors' positions stand where the copied bytes ended, so a plain copy
    // carries on from there.
    const KernelCopied copied = copyInKernel(static_cast<int>(*fromHandle), nullptr,
                                             static_cast<int>(*toHandle), nullptr, count);
    if (copied.error != 0) noteCopyError(from, to, copied.error);
    if (!copied.fallBack) return copied.moved;
    return copied.moved + copyThroughBuffer(from, to, count - copied.moved, scratch);
}

std::uint64_t posix::moveBetweenAt(File& from, std::uint64_t fromAt, File& to, std::uint64_t toAt,
                                   std::uint64_t count, std::span<std::uint8_t> scratch,
                                   TransferWay allowed) {
    const std::optional<std::intptr_t> fromHandle = from.systemHandle();
    const std::optional<std::intptr_t> toHandle = to.systemHandle();
    if (!fitsOffset(fromAt, count) || !fitsOffset(toAt, count) ||
        transferWayFor(fromHandle, toHandle, fromAt, toAt, allowed) == TransferWay::ThroughBuffer) {
        return copyAtThroughBuffer(from, fromAt, to, toAt, count, scratch);
    }
    auto fromOffset = static_cast<off_t>(fromAt);
    auto toOffset = static_cast<off_t>(toAt);
    const KernelCopied copied = copyInKernel(static_cast<int>(*fromHandle), &fromOffset,
                                             static_cast<int>(*toHandle), &toOffset, count);
    if (copied.error != 0) noteCopyError(from, to, copied.error);
    if (!copied.fallBack) return copied.moved;
    return copied.moved + copyAtThroughBuffer(from, fromAt + copied.moved, to, toAt + copied.moved,
                                              count - copied.moved, scratch);
}

}  // namespace zarn
