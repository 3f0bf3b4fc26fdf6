#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

#include "platform/posix/posix_platform_state.h"
#include "platform/posix/unfinished_file.h"
#include "platform/posix/xdg_folders.h"

namespace zarn {

namespace {

constexpr std::size_t kBlockAlignment = 4096;

// The block is carved out of a larger calloc'd one; the word just before it keeps the
// address to free. calloc hands large requests fresh pages from the kernel, which are
// zero already, so a big buffer is not touched before it is used.
void releaseAligned(std::uint8_t* block) {
    void* original = nullptr;
    std::memcpy(&original, block - sizeof(void*), sizeof(void*));
    std::free(original);
}

void* runRoutine(void* parameter) {
    std::unique_ptr<std::function<void()>> routine(static_cast<std::function<void()>*>(parameter));
    (*routine)();
    return nullptr;
}

// Where the single-instance lock lives: the per-user runtime folder, which the system
// empties at log-out, or else a folder of the program's own under the config home.
std::string lockFolder() {
    std::string runtime = posix::absoluteFolderFromEnvironment("XDG_RUNTIME_DIR");
    if (!runtime.empty() && posix::isFolder(runtime)) return runtime;
    const std::string config = posix::configHome();
    if (config.empty()) return {};
    const std::string own = config + "/Orvane/Zarn";
    return posix::makeFolders(own, 0700) ? own : std::string();
}

}  // namespace

std::optional<std::uint64_t> SystemPlatform::totalPhysicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return std::nullopt;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

ZeroedMemory SystemPlatform::allocateZeroed(std::size_t bytes) {
    constexpr std::size_t kLargest = std::numeric_limits<std::size_t>::max() - 3 * kBlockAlignment;
    if (bytes > kLargest) return ZeroedMemory(nullptr, {});
    // Whole blocks from the block's start, so that a transfer of the rounded size stays
    // inside the allocation, which also has room for the block to start half a page in.
    const std::size_t rounded =
        (std::max<std::size_t>(bytes, 1) + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
    void* original = std::calloc(1, rounded + kBlockAlignment + kTransferBufferPageOffset);
    if (original == nullptr) return ZeroedMemory(nullptr, {});
    const auto address = reinterpret_cast<std::uintptr_t>(original);
    // A page strictly above the original address, and the block half a page into it;
    // the word before the block keeps the address to free.
    const std::uintptr_t page = (address + kBlockAlignment) & ~(kBlockAlignment - 1);
    std::uint8_t* block =
        static_cast<std::uint8_t*>(original) + (page - address) + kTransferBufferPageOffset;
    std::memcpy(block - sizeof(void*), &original, sizeof(void*));
    return ZeroedMemory(block, ZeroedMemoryDeleter{&releaseAligned});
}

// _exit rather than exit: a worker thread may still be running, and static destructors
// must not run under it. Buffered output is flushed first, as exit would.
void SystemPlatform::endProcess(ExitReason reason) {
    // Whatever ends a job before its file is finished leaves no part of that file.
    if (reason != ExitReason::Finished) posix::removeUnfinishedFiles();
    (void)std::fflush(nullptr);
    ::_exit(exitCode(reason));
}

int SystemPlatform::exitCode(ExitReason reason) const {
    // Exit codes above 255 do not survive on Linux: the two system errors take the
    // values sysexits.h gives an I/O error and a temporary failure.
    return commonExitCode(reason, 74, 75, posix::stopRequestSignal());
}

void SystemPlatform::routeStopRequests(std::atomic<bool>& stop,
                                       const std::atomic<std::uint32_t>& phase) {
    posix::routeStopRequests(stop, phase);
}

int SystemPlatform::stopRequestSignal() const {
    return posix::stopRequestSignal();
}

void SystemPlatform::startThread(std::function<void()> routine) {
    auto owned = std::make_unique<std::function<void()>>(std::move(routine));
    pthread_attr_t attributes;
    bool started = false;
    if (::pthread_attr_init(&attributes) == 0) {
        pthread_t thread{};
        if (::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
            ::pthread_create(&thread, &attributes, &runRoutine, owned.get()) == 0) {
            (void)owned.release();
            started = true;
        }
        ::pthread_attr_destroy(&attributes);
    }
    // Without a thread the work still has to happen, or the caller would wait for an
    // end that never comes; so it runs here instead, as a quiet batch run does anyway.
    if (!started) (*owned)();
}

void SystemPlatform::sleepMilliseconds(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace {

// The lock is the flock, held whether or not this note lands, so a note that cannot be
// written is no reason to refuse the start. It is written whole, going on after a short
// write or an interruption, and left as far as it got on any other failure.
void writeLockNote(int descriptor, const std::string& note) {
    std::size_t done = 0;
    while (done < note.size()) {
        const ssize_t put =
            ::pwrite(descriptor, note.data() + done, note.size() - done, static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        done += static_cast<std::size_t>(put);
    }
}

}  // namespace

// A lock that cannot be set up at all (no runtime or config folder, a read-only home)
// lets the program run: refusing to start would be worse than a second copy.
std::string SystemPlatform::instanceLockName() {
    const std::string folder = lockFolder();
    return folder.empty() ? std::string() : folder + "/zarn.lock";
}

bool SystemPlatform::claimSingleInstance() {
    if (state_->instanceLock >= 0) return true;
    const std::string path = instanceLockName();
    if (path.empty()) return true;
    int descriptor = -1;
    do {
        descriptor =
            ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return true;
    int status = 0;
    do {
        status = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (status != 0 && errno == EINTR);
    if (status != 0) {
        const bool heldByAnother = errno == EWOULDBLOCK;
        ::close(descriptor);
        return !heldByAnother;
    }
    // The holder's process id, for whoever wonders which copy holds the lock.
    if (::ftruncate(descriptor, 0) == 0)
        writeLockNote(descriptor, std::to_string(::getpid()) + "\n");
    state_->instanceLock = descriptor;
    return true;
}

}  // namespace zarn
