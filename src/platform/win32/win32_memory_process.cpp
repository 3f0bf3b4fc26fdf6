#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/stop_requests.h"
#include "platform/win32/win32_platform_state.h"

namespace zarn {

namespace {

constexpr const char* kInstanceMutexName = "Zarn.exe";

// The exit code of a second copy and of a failed transfer: the value Windows programs of
// this kind have always returned there (the classic load address of a program).
constexpr int kLoadAddressExitCode = 4194304;

void releaseVirtualMemory(std::uint8_t* block) {
    VirtualFree(block - kTransferBufferPageOffset, 0, MEM_RELEASE);
}

// Where the console's requests to stop go when no job takes them (stop_requests.h): the
// platform whose unfinished files go when the process ends at once. The handler runs on
// a thread of its own, which the system starts for each request.
std::atomic<SystemPlatform*> routedPlatform{nullptr};
// After a close, log-off or shut-down the system ends the process once the handler
// returns (or after five seconds); the handler gives the job this long to end by itself.
constexpr DWORD kClosingWaitMilliseconds = 4500;

BOOL WINAPI onConsoleRequest(DWORD request) {
    const bool interrupt = request == CTRL_C_EVENT || request == CTRL_BREAK_EVENT;
    const int signalNumber = interrupt ? kStopByInterrupt : kStopByHangUp;
    if (passStopToJob(signalNumber)) {
        if (interrupt) return TRUE;
        // The job's own end ends the process well before the wait is over.
        Sleep(kClosingWaitMilliseconds);
        return FALSE;
    }
    SystemPlatform* platform = routedPlatform.load();
    if (platform == nullptr) return FALSE;
    noteStopSignal(signalNumber);
    platform->endProcess(ExitReason::Interrupted);
}

DWORD WINAPI runRoutine(LPVOID parameter) {
    std::unique_ptr<std::function<void()>> routine(static_cast<std::function<void()>*>(parameter));
    (*routine)();
    return 0;
}

}  // namespace

std::optional<std::uint64_t> SystemPlatform::totalPhysicalMemory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status)) return std::nullopt;
    return status.ullTotalPhys;
}

ZeroedMemory SystemPlatform::allocateZeroed(std::size_t bytes) {
    // Fresh pages come zero-filled and page-aligned; the block starts half a page in.
    if (bytes > SIZE_MAX - 2 * kTransferBufferPageOffset) return ZeroedMemory(nullptr, {});
    // Whole pages from the block's start, as the POSIX side gives them.
    void* pages = VirtualAlloc(nullptr, bytes + 2 * kTransferBufferPageOffset,
                               MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (pages == nullptr) return ZeroedMemory(nullptr, ZeroedMemoryDeleter{});
    return ZeroedMemory(static_cast<std::uint8_t*>(pages) + kTransferBufferPageOffset,
                        ZeroedMemoryDeleter{&releaseVirtualMemory});
}

void SystemPlatform::endProcess(ExitReason reason) {
    // Created files share deletion, so an unfinished one goes even while it is open.
    if (reason != ExitReason::Finished) {
        const std::lock_guard lock(state_->unfinishedMutex);
        for (const std::string& path : state_->unfinished)
            (void)removeFile(path);
    }
    // Other threads may still run: the process ends without running destructors, but
    // what was written to the standard streams gets out.
    std::fflush(nullptr);
    ExitProcess(static_cast<UINT>(exitCode(reason)));
}

int SystemPlatform::exitCode(ExitReason reason) const {
    return commonExitCode(reason, kLoadAddressExitCode, kLoadAddressExitCode, firstStopSignal());
}

void SystemPlatform::routeStopRequests(std::atomic<bool>& stop,
                                       const std::atomic<std::uint32_t>& phase) {
    routeStopsTo(stop, phase);
    if (routedPlatform.exchange(this) == nullptr) SetConsoleCtrlHandler(&onConsoleRequest, TRUE);
}

int SystemPlatform::stopRequestSignal() const {
    return firstStopSignal();
}

void SystemPlatform::startThread(std::function<void()> routine) {
    auto owned = std::make_unique<std::function<void()>>(std::move(routine));
    HANDLE thread = CreateThread(nullptr, 0, &runRoutine, owned.get(), 0, nullptr);
    if (thread == nullptr) {
        // Without a thread the job still runs, on the caller's thread, rather than
        // leaving a watcher waiting for an end that never comes.
        (*owned)();
        return;
    }
    static_cast<void>(owned.release());
    CloseHandle(thread);
}

void SystemPlatform::sleepMilliseconds(unsigned milliseconds) {
    Sleep(milliseconds);
}

std::string SystemPlatform::instanceLockName() {
    return std::string("the named mutex ") + kInstanceMutexName;
}

bool SystemPlatform::claimSingleInstance() {
    if (state_->instanceMutex != nullptr) return true;
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kInstanceMutexName);
    if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    // A mutex that could not be made at all says nothing about another copy.
    state_->instanceMutex = mutex;
    return true;
}

}  // namespace zarn
