#include "platform/posix/posix_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/posix/file_time_conversion.h"
#include "platform/system_file.h"

namespace zarn {

namespace {

int descriptorOf(std::intptr_t handle) {
    return static_cast<int>(handle);
}

// Repeats one system read or write until the whole span is done, the file ends or a
// call fails, in pieces the kernel takes whole. step moves one piece of the span from
// the pointer it is given, the count done so far telling where, and returns what the
// system call returned; a failure is noted on the file.
template <typename Byte, typename Step>
std::size_t repeatUntilDone(File& file, std::span<Byte> bytes, Step step) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t piece = std::min(bytes.size() - done, posix::kLargestTransfer);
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

bool posix::fitsFileOffset(std::uint64_t offset, std::uint64_t count) {
    constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    return offset <= kLargest && count <= kLargest - offset;
}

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
            if (!posix::fitsFileOffset(offset + done, 0)) return 0;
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
                               if (!posix::fitsFileOffset(offset + done, 0)) return 0;
                               return ::pwrite(descriptor, at, piece,
                                               static_cast<off_t>(offset + done));
                           });
}

// FALLOC_FL_KEEP_SIZE reserves the blocks and leaves the length, so a file that is
// read back while it is written (the join's trailing hash) still ends where its bytes do.
// On tmpfs there are no blocks to find: a reservation only clears every page before the
// writes come, and a join of 1 GiB from 512 KB segments then took 1.65x as long.
bool SystemFile::reserve(std::uint64_t length) {
#ifdef __linux__
    if (length == 0 || !posix::fitsFileOffset(0, length)) return false;
    struct statfs where {};
    if (::fstatfs(descriptorOf(handle_), &where) != 0 || where.f_type == TMPFS_MAGIC) {
        return false;
    }
    return ::fallocate(descriptorOf(handle_), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) ==
           0;
#else
    (void)length;
    return false;
#endif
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
    // Of the flags that F_SETFL sets, the open asked for O_NONBLOCK alone: clearing them
    // all clears it, without asking for the flags first.
    if (::fcntl(descriptor, F_SETFL, 0) != 0) return failWith(errno);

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
    auto file = std::make_unique<SystemFile>(descriptor);
    // Held while the file is open, so that a job of another process can tell a file this
    // one is still writing from one a killed process left (removeAbandonedFile).
    if (!lockFor(descriptor, LOCK_EX)) return nullptr;
    return file;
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
    } else if (!S_ISREG(status.st_mode)) {
        attributes = kAttributeDevice;
    } else {
        // What Windows gives a file that was just written.
        attributes = kAttributeArchive;
        if (isReadOnly(status)) attributes |= kAttributeReadOnly;
    }
    const std::string name = lastNameOf(path);
    if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= kAttributeHidden;
    return attributes;
}

}  // namespace zarn
