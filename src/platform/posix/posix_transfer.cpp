#include "platform/posix/posix_transfer.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/posix/huge_pages.h"
#include "platform/posix/posix_file.h"

namespace zarn {

namespace {

constexpr std::uint64_t kPage = 4096;

// How far past the source's offset, modulo a page, the target's may lie before the
// kernel's copy stalls. Measured on 256 MiB copies (tmpfs, AMD EPYC): 8 bytes ahead
// runs 1.6-1.8x the time of 0, 16 is sometimes slow, 32 and more (64 to 3000 tried)
// run as fast as 0.
constexpr std::uint64_t kAliasingReach = 256;

// splice moves the source's pages through a pipe into the target in rounds, each ending
// on a page of the target: a round that ended inside a page would have that page
// written in two pieces. copy_file_range moves the same pages through a pipe of its
// own of 16 pages, so with a segment's data 8 or 652 bytes into a page (the target's
// offsets being whole KB) every round of it left such a page; on ext4 a 1 GiB join of
// 512 KB segments took 1.2-1.6x the time of `cat` that way. Rounds of 256 KiB (larger
// ones ask the page cache for larger blocks of memory, which a machine short of it
// gives slowly) need a pipe of 65 pages.
constexpr std::size_t kSpliceRound = std::size_t{256} << 10;
constexpr int kPipeBytes = 512 << 10;

// The file system a descriptor's file lies on; 0 when it cannot be told.
std::uint32_t fileSystemOf(int descriptor) {
    struct statfs status {};
    if (::fstatfs(descriptor, &status) != 0) return 0;
    return static_cast<std::uint32_t>(status.f_type);
}

// File systems where copy_file_range beats splice whatever the offsets: a network file
// system copies on the server, and tmpfs keeps its pages whole however a round ends
// (joins of 512 KB segments there took 1.00-1.05x the time of `cat` by copy_file_range,
// 1.08-1.20x through the pipe).
bool prefersKernelCopy(int descriptor) {
    switch (fileSystemOf(descriptor)) {
        case NFS_SUPER_MAGIC:
        case CIFS_SUPER_MAGIC:
        case SMB2_SUPER_MAGIC:
        case CEPH_SUPER_MAGIC:
        case FUSE_SUPER_MAGIC:
        case TMPFS_MAGIC:
            return true;
        default:
            return false;
    }
}

// Whether several threads that move pieces into one file at once should go through views
// of it (IntoView). Every write into a file holds the file's lock for its whole length,
// so moves into one file by write, splice or copy_file_range queue behind one another
// however many threads make them; the kernel's reads into a shared mapping of the target
// take no lock of its own. On tmpfs, where the page cache is the file, eight threads
// rebuilt 1 GiB from 512 KB segments in 0.23-0.29 s against 0.49-0.57 s by
// copy_file_range (four: 0.34-0.40 s, two: 0.53 s, one: 0.94 s, so it only pays several
// at once); on ext4 the views' faults allocate blocks a page at a time and took 1.2-1.9x
// the time of one move after the other.
bool sharesThroughViews(int descriptor, TransferWay allowed) {
    if (allowed == TransferWay::IntoView) return true;
    return allowed == TransferWay::Best && fileSystemOf(descriptor) == TMPFS_MAGIC;
}

// The one place where the way of a transfer is chosen.
// - Through the buffer where the target's offset lies just past the source's modulo a
//   page (the 8 bytes of a later segment's header, split): every store of the kernel's
//   copy sits just ahead of the loads that follow it, which the processor takes for a
//   dependency ("4K aliasing"), and the copy runs far slower; the buffer is placed
//   clear of it.
// - copy_file_range where both offsets lie on a page (a file system that shares blocks
//   between files may then clone them) or the target's file system does better with it
//   (prefersKernelCopy).
// - Anywhere else splice through the thread's pipe, which moves the pages once, as
//   copy_file_range would, in rounds that end on the target's pages. So every segment
//   of a join goes that way: its data starts 652 or 8 bytes into the segment and the
//   rebuilt file's offsets are whole KB, which puts the target at least 1016 bytes past
//   the source.
// - Into the target's views where several threads move into it at once (viewed: see
//   sharesThroughViews), or where that way is forced.
// A file that keeps its handle to itself (a decorator that must see every byte) always
// goes through the buffer.
TransferWay transferWayFor(std::optional<std::intptr_t> from, std::optional<std::intptr_t> to,
                           std::uint64_t fromAt, std::uint64_t toAt, TransferWay allowed,
                           bool viewed) {
    if (!from || !to || allowed == TransferWay::ThroughBuffer) return TransferWay::ThroughBuffer;
    if (viewed) return TransferWay::IntoView;
    if (allowed != TransferWay::Best) return allowed;
    const std::uint64_t ahead = (toAt % kPage + kPage - fromAt % kPage) % kPage;
    if (ahead != 0 && ahead < kAliasingReach) return TransferWay::ThroughBuffer;
    if ((fromAt % kPage == 0 && toAt % kPage == 0) || prefersKernelCopy(static_cast<int>(*to))) {
        return TransferWay::KernelCopy;
    }
    return TransferWay::ThroughPipe;
}

// The errors of copy_file_range and splice that mean "not between these two files", as
// coreutils lists them for copy_file_range; anything else (EIO, ENOSPC, EFBIG) is a real
// failure.
bool kernelCannotCopy(int error) {
    return error == EINVAL || error == EXDEV || error == ENOSYS || error == EOPNOTSUPP ||
           error == ETXTBSY || error == EPERM || error == EBADF;
}

// What a move in the kernel did: the bytes it moved and whether the rest should go
// through the buffer: the kernel cannot move them here, or found nothing to move (some
// synthetic files report no data to it that read() still gives).
struct KernelCopied {
    std::uint64_t moved = 0;
    bool fallBack = false;
    // The system's reason when the move failed for real, else 0.
    int error = 0;
    // Ends the move at a call that moved nothing: error is the call's errno, or 0 when
    // it found nothing to move.
    void stopAt(int code) {
        fallBack = code == 0 || kernelCannotCopy(code);
        if (!fallBack) error = code;
    }
};

// The kernel does not say which side of a failed copy gave out; a file that cannot grow,
// or a full or read-only file system, is the writing side, anything else (an I/O error)
// the reading side.
void noteCopyError(File& from, File& to, int code) {
    const bool writing =
        code == EFBIG || code == ENOSPC || code == EDQUOT || code == EROFS || code == EPIPE;
    (writing ? to : from).noteError(code);
}

// Copies with copy_file_range, from the descriptors' positions when the offsets are
// null, else from the offsets, which it advances.
KernelCopied copyInKernel(int from, off_t* fromAt, int to, off_t* toAt, std::uint64_t count) {
    KernelCopied result;
    while (result.moved < count) {
        const auto piece = static_cast<std::size_t>(
            std::min<std::uint64_t>(count - result.moved, posix::kLargestTransfer));
        const ssize_t copied = ::copy_file_range(from, fromAt, to, toAt, piece, 0);
        if (copied > 0) {
            result.moved += static_cast<std::uint64_t>(copied);
            continue;
        }
        if (copied < 0 && errno == EINTR) continue;
        result.stopAt(copied == 0 ? 0 : errno);
        break;
    }
    return result;
}

// A thread's pipe for splice, made at its first use and closed with the thread. Bytes
// that a failed move left in it would reach the next move's target, so such a pipe is
// closed and the next move makes a new one. A child process made by fork starts with
// a pipe of its own, as the parent may still be moving bytes through the one they share.
class TransferPipe {
public:
    TransferPipe() = default;
    ~TransferPipe() { discard(); }
    TransferPipe(const TransferPipe&) = delete;
    TransferPipe& operator=(const TransferPipe&) = delete;

    [[nodiscard]] bool ready() {
        if (ends_[0] >= 0) return true;
        static std::once_flag forkHandler;
        std::call_once(forkHandler, [] { ::pthread_atfork(nullptr, nullptr, &discardInChild); });
        if (::pipe2(ends_, O_CLOEXEC) != 0) {
            ends_[0] = ends_[1] = -1;
            return false;
        }
        // A smaller pipe (a user past the system's allowance for pipes) still moves
        // everything, in more rounds.
        (void)::fcntl(ends_[1], F_SETPIPE_SZ, kPipeBytes);
        return true;
    }
    [[nodiscard]] int readEnd() const { return ends_[0]; }
    [[nodiscard]] int writeEnd() const { return ends_[1]; }
    void discard() {
        for (int& end : ends_) {
            if (end >= 0) ::close(end);
            end = -1;
        }
    }

private:
    static void discardInChild();
    int ends_[2] = {-1, -1};
};

thread_local TransferPipe threadPipe;

void TransferPipe::discardInChild() {
    threadPipe.discard();
}

// Moves with splice: the source's pages go into the thread's pipe and from there into
// the target, in rounds that end on the target's pages (targetAt is where the target's
// bytes begin). A null offset moves from the descriptor's position, which splice
// advances.
KernelCopied spliceThroughPipe(int from, off_t* fromAt, int to, off_t* toAt, std::uint64_t targetAt,
                               std::uint64_t count) {
    KernelCopied result;
    TransferPipe& pipe = threadPipe;
    if (!pipe.ready()) {
        result.fallBack = true;
        return result;
    }
    while (result.moved < count) {
        const std::uint64_t intoPage = (targetAt + result.moved) % kPage;
        const auto piece = static_cast<std::size_t>(
            std::min<std::uint64_t>(count - result.moved, kSpliceRound - intoPage));
        const ssize_t filled = ::splice(from, fromAt, pipe.writeEnd(), nullptr, piece, 0);
        if (filled < 0 && errno == EINTR) continue;
        if (filled <= 0) {
            result.stopAt(filled == 0 ? 0 : errno);
            break;
        }
        auto left = static_cast<std::size_t>(filled);
        while (left > 0) {
            const ssize_t drained = ::splice(pipe.readEnd(), nullptr, to, toAt, left, 0);
            if (drained > 0) {
                left -= static_cast<std::size_t>(drained);
                result.moved += static_cast<std::uint64_t>(drained);
                continue;
            }
            if (drained < 0 && errno == EINTR) continue;
            const int code = drained == 0 ? 0 : errno;
            // The bytes still in the pipe never reached the target: a source read from
            // its position goes back to the first of them, and the pipe goes with them.
            pipe.discard();
            if (fromAt == nullptr) (void)::lseek(from, -static_cast<off_t>(left), SEEK_CUR);
            result.stopAt(code);
            return result;
        }
    }
    return result;
}

// Windows of a file mapped for writing, which the kernel's reads fill straight from the
// sources: the IntoView way. Each window spans kViewWindow bytes of the file and stays
// mapped while this lives, which costs address space only; the pages that a thread's
// reads have filled are let go of in runs of up to kLetGoRun bytes (MADV_DONTNEED keeps
// them in the file and drops them from the mapping), so that at most one run per moving
// thread counts as this process's memory. The file is made long enough for each move
// before its pages are read into, and only ever longer, so that moves of several threads
// can come in any order.
class TargetViews {
public:
    explicit TargetViews(int descriptor) : descriptor_(descriptor) {
        struct stat status {};
        if (::fstat(descriptor, &status) == 0 && status.st_size > 0) {
            length_ = static_cast<std::uint64_t>(status.st_size);
        }
    }
    ~TargetViews() {
        for (const auto& [index, window] : windows_) {
            if (window != nullptr) ::munmap(window, kViewWindow);
        }
    }
    TargetViews(const TargetViews&) = delete;
    TargetViews& operator=(const TargetViews&) = delete;

    // Reads count bytes of from at fromAt into the target at toAt.
    KernelCopied readInto(int from, std::uint64_t fromAt, std::uint64_t toAt, std::uint64_t count) {
        KernelCopied result;
        if (!reach(toAt + count)) {
            result.fallBack = true;
            return result;
        }
        FilledRun& run = runOfThisThread();
        while (result.moved < count) {
            const std::uint64_t at = toAt + result.moved;
            std::uint8_t* const window = windowAt(at / kViewWindow);
            if (window == nullptr) {
                result.fallBack = true;
                break;
            }
            const std::uint64_t inWindow = at % kViewWindow;
            const auto piece = static_cast<std::size_t>(
                std::min({count - result.moved, kViewPiece, kViewWindow - inWindow}));
            makeRoom(run, window, inWindow, piece);
            const ssize_t got =
                ::pread(from, window + inWindow, piece, static_cast<off_t>(fromAt + result.moved));
            if (got > 0) {
                run.end += static_cast<std::uint64_t>(got);
                result.moved += static_cast<std::uint64_t>(got);
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            // EFAULT: a page of the target could not be had (a full file system, or the
            // file cut shorter under the view); the buffer's writes then meet the reason.
            const int code = got == 0 ? 0 : errno;
            result.stopAt(code == EFAULT ? 0 : code);
            break;
        }
        return result;
    }

private:
    // The most of the target that one read fills. 512 KiB to 4 MiB moved at the same
    // speed with eight threads.
    static constexpr std::uint64_t kViewPiece = std::uint64_t{2} << 20;
    static constexpr std::uint64_t kViewWindow = std::uint64_t{1} << 30;
    // The most of the target that one thread's reads fill before it lets go of their
    // pages. Every letting go interrupts each processor that runs a thread of this
    // process, to flush what it remembers of the mapping: letting go after every read,
    // that is after every segment of 512 KB, took most of a join's time.
    static constexpr std::uint64_t kLetGoRun = std::uint64_t{4} << 20;

    // The bytes of one window that a thread has filled since it last let go: the
    // window's offsets [first, end).
    struct FilledRun {
        std::uint8_t* window = nullptr;
        std::uint64_t first = 0;
        std::uint64_t end = 0;
    };

    // The calling thread's run; only that thread uses it, and the map's entries stay
    // where they are while others are added.
    FilledRun& runOfThisThread() {
        const std::lock_guard lock(mutex_);
        return runs_[std::this_thread::get_id()];
    }

    // Lets go of the run before a read of count bytes at `at` of window, unless the read
    // carries the run on and keeps it within kLetGoRun.
    static void makeRoom(FilledRun& run, std::uint8_t* window, std::uint64_t at,
                         std::uint64_t count) {
        if (run.window == window && run.end == at && run.end + count - run.first <= kLetGoRun) {
            return;
        }
        if (run.window != nullptr && run.end > run.first) {
            letGo(run.window, run.first, run.end - run.first);
        }
        run = {window, at, at};
    }

    // Makes the file at least `end` bytes long: its pages past the end could not be read
    // into. It allocates the last byte, which only ever makes a file longer, since other
    // threads' writes (the unscrambled bytes) make it longer too, at any time; truncating
    // it to a length could cut theirs off. False when the system refuses (a size limit, a
    // file system without fallocate); the move then goes through the buffer, whose writes
    // meet the same refusal and report it.
    bool reach(std::uint64_t end) {
        const std::lock_guard lock(mutex_);
        if (end <= length_) return true;
        if (end == 0 || !posix::fitsFileOffset(end, 0)) return false;
        int status = 0;
        do {
            status = ::fallocate(descriptor_, 0, static_cast<off_t>(end - 1), 1);
        } while (status != 0 && errno == EINTR);
        if (status != 0) return false;
        length_ = end;
        return true;
    }

    std::uint8_t* windowAt(std::uint64_t index) {
        const std::lock_guard lock(mutex_);
        auto [place, added] = windows_.try_emplace(index, nullptr);
        if (!added) return place->second;
        void* mapped = ::mmap(nullptr, kViewWindow, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor_,
                              static_cast<off_t>(index * kViewWindow));
        if (mapped != MAP_FAILED) place->second = static_cast<std::uint8_t*>(mapped);
        return place->second;
    }

    // A page that another thread is still filling (the first or last of a run) may be let
    // go of with it: its bytes are in the file, and the other thread's read maps the page
    // again.
    static void letGo(std::uint8_t* window, std::uint64_t at, std::uint64_t count) {
        const std::uint64_t first = at / kPage * kPage;
        const std::uint64_t end = (at + count + kPage - 1) / kPage * kPage;
        (void)::madvise(window + first, static_cast<std::size_t>(end - first), MADV_DONTNEED);
    }

    int descriptor_;
    std::mutex mutex_;
    std::uint64_t length_ = 0;
    // By index; null where the system refused the window.
    std::map<std::uint64_t, std::uint8_t*> windows_;
    // Each moving thread's run; the pages of the runs go with the windows in the end.
    std::map<std::thread::id, FilledRun> runs_;
};

// targetAt: where the target's bytes begin, also when toAt is null.
KernelCopied moveInKernel(TransferWay way, int from, off_t* fromAt, int to, off_t* toAt,
                          std::uint64_t targetAt, std::uint64_t count) {
    return way == TransferWay::KernelCopy
               ? copyInKernel(from, fromAt, to, toAt, count)
               : spliceThroughPipe(from, fromAt, to, toAt, targetAt, count);
}

}  // namespace

namespace {

// The views of a target that several threads share (ViewedTarget), or null for a move of
// its own.
std::uint64_t moveAt(File& from, std::uint64_t fromAt, File& to, std::uint64_t toAt,
                     std::uint64_t count, std::span<std::uint8_t> scratch, TransferWay allowed,
                     TargetViews* views) {
    const std::optional<std::intptr_t> fromHandle = from.systemHandle();
    const std::optional<std::intptr_t> toHandle = to.systemHandle();
    if (!posix::fitsFileOffset(fromAt, count) || !posix::fitsFileOffset(toAt, count)) {
        return copyAtThroughBuffer(from, fromAt, to, toAt, count, scratch);
    }
    const TransferWay way =
        transferWayFor(fromHandle, toHandle, fromAt, toAt, allowed, views != nullptr);
    if (way == TransferWay::ThroughBuffer) {
        return copyAtThroughBuffer(from, fromAt, to, toAt, count, scratch);
    }
    KernelCopied moved;
    if (way == TransferWay::IntoView) {
        std::optional<TargetViews> own;
        if (views == nullptr) views = &own.emplace(static_cast<int>(*toHandle));
        moved = views->readInto(static_cast<int>(*fromHandle), fromAt, toAt, count);
    } else {
        auto fromOffset = static_cast<off_t>(fromAt);
        auto toOffset = static_cast<off_t>(toAt);
        moved = moveInKernel(way, static_cast<int>(*fromHandle), &fromOffset,
                             static_cast<int>(*toHandle), &toOffset, toAt, count);
    }
    if (moved.error != 0) noteCopyError(from, to, moved.error);
    if (!moved.fallBack) return moved.moved;
    return moved.moved + copyAtThroughBuffer(from, fromAt + moved.moved, to, toAt + moved.moved,
                                             count - moved.moved, scratch);
}

// Moves into one file from several threads through its views.
class ViewedTarget final : public SharedTarget {
public:
    ViewedTarget(File& target, int descriptor, TransferWay allowed)
        : target_(target),
          views_(descriptor),
          allowed_(allowed),
          hugePages_(posix::fileGetsHugePages(descriptor)) {}

    std::uint64_t moveInto(File& from, std::uint64_t fromAt, std::uint64_t toAt,
                           std::uint64_t count, std::span<std::uint8_t> scratch) override {
        return moveAt(from, fromAt, target_, toAt, count, scratch, allowed_, &views_);
    }

    [[nodiscard]] bool inHugePages() const override { return hugePages_; }

private:
    File& target_;
    TargetViews views_;
    TransferWay allowed_;
    bool hugePages_;
};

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
    const TransferWay way = transferWayFor(fromHandle, toHandle, static_cast<std::uint64_t>(fromAt),
                                           static_cast<std::uint64_t>(toAt), allowed, false);
    if (way == TransferWay::ThroughBuffer) return copyThroughBuffer(from, to, count, scratch);
    if (way == TransferWay::IntoView) {
        // Views have no positions: the move goes by offsets, and both positions are then
        // put where the moved bytes end.
        const std::uint64_t moved =
            moveAt(from, static_cast<std::uint64_t>(fromAt), to, static_cast<std::uint64_t>(toAt),
                   count, scratch, allowed, nullptr);
        (void)::lseek(static_cast<int>(*fromHandle), fromAt + static_cast<off_t>(moved), SEEK_SET);
        (void)::lseek(static_cast<int>(*toHandle), toAt + static_cast<off_t>(moved), SEEK_SET);
        return moved;
    }
    // The descriptors' positions stand where the moved bytes ended, so a move through
    // the buffer carries on from there.
    const KernelCopied moved =
        moveInKernel(way, static_cast<int>(*fromHandle), nullptr, static_cast<int>(*toHandle),
                     nullptr, static_cast<std::uint64_t>(toAt), count);
    if (moved.error != 0) noteCopyError(from, to, moved.error);
    if (!moved.fallBack) return moved.moved;
    return moved.moved + copyThroughBuffer(from, to, count - moved.moved, scratch);
}

std::uint64_t posix::moveBetweenAt(File& from, std::uint64_t fromAt, File& to, std::uint64_t toAt,
                                   std::uint64_t count, std::span<std::uint8_t> scratch,
                                   TransferWay allowed) {
    return moveAt(from, fromAt, to, toAt, count, scratch, allowed, nullptr);
}

std::unique_ptr<SharedTarget> posix::shareTarget(File& target, TransferWay allowed) {
    const std::optional<std::intptr_t> handle = target.systemHandle();
    if (!handle) return nullptr;
    const int descriptor = static_cast<int>(*handle);
    // A view that is written must be readable too.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) != O_RDWR) return nullptr;
    if (!sharesThroughViews(descriptor, allowed)) return nullptr;
    return std::make_unique<ViewedTarget>(target, descriptor, allowed);
}

}  // namespace zarn
