#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zarn {

// Which starts take the single-instance lock: every start, or only one that opens the
// main window (batch jobs, which never write the settings, then run side by side).
enum class InstanceScope { EveryStart, WindowOnly };

// The process ends for one of these reasons; each platform has its own exit code for it.
enum class ExitReason {
    Finished,
    ChecksumFailed,
    RepairFailed,
    DirectoryError,
    MemoryError,
    Abandoned,
    TransferError,
    AlreadyRunning,
    // Stopped from outside while a job ran (an interrupt, a terminal or session closing).
    Interrupted,
};

// How the system asked the process to stop, in the numbers POSIX gives its signals, on
// both systems: an interrupt (Ctrl-C, Ctrl-Break), a hang-up (a terminal, console or
// session closing) or a request to terminate. An interrupted process ends with 128 and
// this number, as shells report a process that a signal ended.
inline constexpr int kStopByHangUp = 1;
inline constexpr int kStopByInterrupt = 2;
inline constexpr int kStopByTermination = 15;

// What the copy that holds the single-instance lock answered a later start that handed
// it a path to load (or, with no path, asked its window to come to the front). The values
// travel between processes, so they never change.
enum class HandOverReply : std::uint32_t {
    // Nobody answered: no window of a copy that takes hand-overs, or none in time.
    NoAnswer = 0,
    // The window was idle and loads the path as though it had been chosen there.
    Loading = 1,
    // A job, a question or a dialog holds the window: the path was not loaded.
    Busy = 2,
    // No path came; the window was brought to the front.
    Shown = 3,
    // What came is no path the window can load (too long, control characters, an option).
    Refused = 4,
};

// The reply a number that came back from the running copy stands for: NoAnswer for one
// that is no reply at all (a copy of another build, a broken answer).
[[nodiscard]] HandOverReply handOverReplyFrom(std::uint64_t value);

// The longest path a hand-over carries, in bytes; a longer message is refused unread.
inline constexpr std::size_t kMaxHandedPathBytes = 4096;

// On Windows a hand-over is a WM_COPYDATA message to the window of the class "Zarn",
// carrying the path in UTF-16 without its terminating NUL, tagged with this value.
inline constexpr std::uintptr_t kHandOverCopyDataTag = 0x5A484F31u;  // "ZHO1"

// How the receiving copy answers one hand-over: called with the path (empty for a
// request to come to the front), it says what it does with it.
using HandOverTaker = std::function<HandOverReply(std::string_view path)>;

// Memory handed out by allocateZeroed; released by its deleter.
struct ZeroedMemoryDeleter {
    void (*release)(std::uint8_t* block) = nullptr;
    void operator()(std::uint8_t* block) const {
        if (release != nullptr) release(block);
    }
};
using ZeroedMemory = std::unique_ptr<std::uint8_t[], ZeroedMemoryDeleter>;

// The process and its memory: how much there is and a block of it, threads, the end of
// the process and its exit code, the single-instance lock, and the system's words for
// its error numbers.
class ProcessAndMemory {
public:
    virtual ~ProcessAndMemory();

    // Total physical memory in bytes, or nothing when the system does not say.
    [[nodiscard]] virtual std::optional<std::uint64_t> totalPhysicalMemory() = 0;
    // A zero-filled block for file transfer, starting kTransferBufferPageOffset bytes
    // into a page, or null when none can be had.
    [[nodiscard]] virtual ZeroedMemory allocateZeroed(std::size_t bytes) = 0;

    [[noreturn]] virtual void endProcess(ExitReason reason) = 0;
    [[nodiscard]] virtual int exitCode(ExitReason reason) const = 0;
    // Runs the routine on a new thread that nobody joins.
    virtual void startThread(std::function<void()> routine) = 0;
    virtual void sleepMilliseconds(unsigned milliseconds) = 0;
    // Holds the per-user single-instance lock for the life of the process. False when
    // another copy holds it.
    [[nodiscard]] virtual bool claimSingleInstance() = 0;
    [[nodiscard]] virtual InstanceScope instanceScope() const = 0;
    // Where the single-instance lock lives, for a message that names it.
    [[nodiscard]] virtual std::string instanceLockName() = 0;
    // Hands path (made absolute here, as the running copy's folder is not this one's) to
    // the copy that holds the single-instance lock, and waits a few seconds at most for
    // its answer. An empty path asks its window to come to the front.
    [[nodiscard]] virtual HandOverReply handOverToRunningCopy(std::string_view path) = 0;
    // Has take answer the hand-overs of later starts for the rest of the process, on a
    // thread of the platform's, once this copy holds the single-instance lock. False where
    // the platform carries none: on Windows the main window's class receives them.
    [[nodiscard]] virtual bool receiveHandOvers(HandOverTaker take) = 0;
    // Has the system's requests to stop the process (SIGINT, SIGTERM, SIGHUP; a console's
    // Ctrl-C, Ctrl-Break and close, a log-off or shut-down) set stop while phase shows a
    // job at Armed or beyond, so that the job ends by its own steps and takes back what it
    // made. With no job, or at a second request while the first is being answered, the
    // process ends at once, its unfinished files removed. Both must live as long as the
    // process.
    virtual void routeStopRequests(std::atomic<bool>& stop,
                                   const std::atomic<std::uint32_t>& phase) = 0;
    // The request that set stop (kStopByInterrupt and the others); 0 while none came.
    [[nodiscard]] virtual int stopRequestSignal() const = 0;

    // The system's words for one of its error numbers (lastSystemError).
    [[nodiscard]] virtual std::string errorText(int code) = 0;
};

// The exit code of a reason that every system reports the same way; the two system
// errors, which each system reports with its own value, give the values passed in.
// Interrupted gives 128 and the request's signal number (interrupted when there is none).
[[nodiscard]] int commonExitCode(ExitReason reason, int transferError, int alreadyRunning,
                                 int stopSignal = 0);

}  // namespace zarn
