#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

#include "platform/posix/posix_file.h"
#include "platform/posix/posix_platform_state.h"
#include "platform/posix/posix_transfer.h"
#include "platform/posix/unfinished_file.h"

namespace zarn {

namespace {

// The file a path finally names, so that replacing a symbolic link's contents keeps
// the link.
std::string resolvedTarget(const std::string& path) {
    // With a null buffer realpath allocates the result, hence the free below. It also fails for a
    // name that does not exist yet, and the path is then used as given.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

// The result can be opened as a folder in each case: "a/b" gives "a", "/b" gives "/" and a bare
// "b" gives ".".
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Goes on after a short write: if 4 of 10 bytes were taken, the next call starts at byte 4 with 6
// left. A write that moves nothing counts as failure, which keeps the loop from spinning.
bool writeAll(int descriptor, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

void syncFolder(const std::string& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    // Only makes the rename durable sooner; the contents are already safe either way.
    (void)::fsync(descriptor);
    ::close(descriptor);
}

}  // namespace

// Folders are not files here; attributesOf tells them apart. A link is looked at itself:
// one that dangles still has the name a new file would take.
bool SystemPlatform::fileExists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

std::optional<std::uint32_t> SystemPlatform::attributesOf(const std::string& path) {
    return posix::attributesOfPath(path);
}

// Device and inode together name a file, so two paths to it compare equal. stat follows links, so
// a symbolic link has the identity of its target.
std::optional<FileIdentity> SystemPlatform::identityOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

// The umask narrows the mode. A folder that already exists is a failure here (EEXIST), and missing
// parents are not made.
bool SystemPlatform::createFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    noteSystemError(errno);
    return false;
}

bool SystemPlatform::removeFile(const std::string& path) {
    if (::unlink(path.c_str()) == 0) return true;
    noteSystemError(errno);
    return false;
}

bool SystemPlatform::removeEmptyFolder(const std::string& path) {
    if (::rmdir(path.c_str()) == 0) return true;
    noteSystemError(errno);
    return false;
}

// Every file the program creates holds an exclusive flock while it is open, and the
// system lets go of it when the process ends however it ends. A file whose lock can be
// had is therefore open in no live job of the program.
bool SystemPlatform::removeAbandonedFile(const std::string& path) {
    int descriptor = -1;
    do {
        descriptor =
            ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        noteSystemError(errno);
        return false;
    }
    struct stat status {};
    int locked = -1;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        do {
            locked = ::flock(descriptor, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
    }
    // Unlinked while the lock is held, so that no other job takes the file up meanwhile.
    const bool removed = locked == 0 && ::unlink(path.c_str()) == 0;
    if (!removed) noteSystemError(locked == 0 ? errno : EBUSY);
    ::close(descriptor);
    return removed;
}

std::vector<FolderFile> SystemPlatform::filesIn(const std::string& folder) {
    std::vector<FolderFile> files;
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        noteSystemError(errno);
        return files;
    }
    // The descriptor belongs to the listing and is closed by closedir. Looking names up relative
    // to it avoids joining paths.
    const int descriptor = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        struct stat status {};
        // Flag 0 follows links, so a link to a regular file is listed with its target's size.
        // Folders, including "." and "..", and dangling links drop out here.
        if (::fstatat(descriptor, entry->d_name, &status, 0) != 0 || !S_ISREG(status.st_mode)) {
            continue;
        }
        files.push_back({entry->d_name, static_cast<std::uint64_t>(status.st_size)});
    }
    ::closedir(listing);
    return files;
}

bool SystemPlatform::moveReplacing(const std::string& from, const std::string& to) {
    // Windows does not replace a read-only file or a folder, and neither does this.
    struct stat target {};
    // lstat looks at a link itself because rename would replace the link, not its target. If
    // nothing can be looked at, rename alone decides.
    if (::lstat(to.c_str(), &target) == 0) {
        if (S_ISDIR(target.st_mode)) {
            noteSystemError(EISDIR);
            return false;
        }
        // rename asks for write permission on the folder, not on the file, so without this test it
        // would replace a read-only file.
        if (S_ISREG(target.st_mode) && (target.st_mode & S_IWUSR) == 0) {
            noteSystemError(EACCES);
            return false;
        }
    }
    // rename works within one file system; across two it fails with EXDEV, and no copy is tried
    // instead.
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    noteSystemError(errno);
    return false;
}

// Pairs with noteFinishedFile: endProcess calls for the removal of unfinished files on every exit
// reason except Finished, so a completed file has to be taken off again.
void SystemPlatform::noteUnfinishedFile(const std::string& path) {
    posix::addUnfinishedFile(path);
}

void SystemPlatform::noteFinishedFile(const std::string& path) {
    posix::forgetUnfinishedFile(path);
}

std::string SystemPlatform::errorText(int code) {
    char buffer[256] = {};
    // The GNU form, which returns the text (perhaps not in the buffer).
    const char* text = ::strerror_r(code, buffer, sizeof buffer);
    return text != nullptr ? text : "error " + std::to_string(code);
}

// Readers see either the old contents or the new, never a mixture, because the target's name
// changes hands only in the final rename. Until then a failure leaves the target as it was.
bool SystemPlatform::replaceFileContents(const std::string& path,
                                         std::span<const std::uint8_t> bytes) {
    const std::string target = resolvedTarget(path);
    const std::string folder = folderOf(target);
    struct stat existing {};
    const bool existed = ::stat(target.c_str(), &existing) == 0;
    if (existed && S_ISDIR(existing.st_mode)) return false;

    // A hidden name beside the target, so that the rename stays on one file system.
    std::random_device entropy;
    std::string temporary;
    int descriptor = -1;
    // O_EXCL refuses a name already taken, so a clash draws another number; other errors except an
    // interruption give up at once. For "/data/set.ini", process 42 and number 7 the name is
    // "/data/.set.ini.tmp-42-7".
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary = folder + "/." + nameOf(target) + ".tmp-" + std::to_string(::getpid()) + "-" +
                    std::to_string(entropy());
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST && errno != EINTR) return false;
    }
    if (descriptor < 0) return false;

    bool written = writeAll(descriptor, bytes);
    // The new file keeps the permissions the user gave the old one.
    if (written && existed) written = ::fchmod(descriptor, existing.st_mode & 07777) == 0;
    // Flushed before the rename, so that after a crash the target's name does not lead to data
    // that never reached the disk.
    if (written) written = ::fsync(descriptor) == 0;
    // close stands first so that it runs even when an earlier step failed; its own error also
    // counts as a failed write.
    written = (::close(descriptor) == 0) && written;
    // The rename is skipped when writing failed, and either failure removes the temporary file.
    if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The replacement has already taken effect, so the outcome of this sync does not change the
    // result.
    syncFolder(folder);
    return true;
}

std::uint64_t SystemPlatform::moveData(File& from, File& to, std::uint64_t count,
                                       std::span<std::uint8_t> scratch) {
    return posix::moveBetween(from, to, count, scratch, state_->allowedWay);
}

std::uint64_t SystemPlatform::moveDataAt(File& from, std::uint64_t fromAt, File& to,
                                         std::uint64_t toAt, std::uint64_t count,
                                         std::span<std::uint8_t> scratch) {
    return posix::moveBetweenAt(from, fromAt, to, toAt, count, scratch, state_->allowedWay);
}

std::unique_ptr<SharedTarget> SystemPlatform::shareTarget(File& target) {
    return posix::shareTarget(target, state_->allowedWay);
}

}  // namespace zarn
