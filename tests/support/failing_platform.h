#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/forwarding_platform.h"

namespace zarn::testing {

// The calls a test can make fail.
enum class Operation {
    Open,             // openForReading, openForUpdate and createFile: null file
    Read,             // File::readInto: nothing read
    ReadAt,           // File::readAt: nothing read
    Write,            // File::writeFrom and writeAt: nothing written
    Seek,             // File::seekTo: false
    Length,           // File::length: 0
    SetTimes,         // File::setTimes: false
    CreateFolder,     // createFolder: false
    RemoveFile,       // removeFile: false
    ReplaceContents,  // replaceFileContents: false, the file untouched
    Attributes,       // attributesOf: nothing
    Allocate,         // allocateZeroed: null
    ClaimInstance,    // claimSingleInstance: false, as if another copy held the lock
    Rename,           // moveReplacing: false, nothing moved (pathContains matches the target)
    Map,              // File::mapForReading: no view
};

// The error number every injected failure notes (lastSystemError), and its text.
inline constexpr int kInjectedErrorCode = 0x7A4E;
inline constexpr const char* kInjectedErrorText = "injected failure";

// Fail every matching call from the first affected one on.
inline constexpr unsigned kEveryTime = ~0u;

// Which calls of an operation a fault hits: after `afterCalls` matching calls have
// gone through, the next `times` matching calls are hit. With pathContains set, only
// calls on a path (the file's path for file operations) containing that text match;
// calls without a path (Allocate, ClaimInstance) then never match. With bytes set, only
// allocations of exactly that many bytes match, so that a test can fail one buffer of
// the code under test and let the others through.
struct Fault {
    unsigned afterCalls = 0;
    unsigned times = 1;
    std::string pathContains{};
    std::optional<std::size_t> bytes{};
};

// Test overrides of where things are; an empty member asks the inner platform.
struct PlaceOverrides {
    std::optional<std::string> programFilePath{};
    std::optional<std::string> userDataRoot{};
    std::optional<std::string> desktopFolder{};
    std::optional<std::string> installedShareFolder{};
    std::optional<bool> removableMedia{};
};

// A Platform that passes every call to an inner one (the real system platform unless
// given another) and fails the calls a test picks, so failure paths run for real:
//
//     FailingPlatform platform;
//     platform.failNext(Operation::Write, /*afterCalls=*/2);        // third write fails
//     platform.fail(Operation::Open, {.times = 2, .pathContains = "0002.zrn"});
//     platform.shortWriteNext(100);                                 // next write stops at 100
//     platform.limitDiskBytes(4096);                                // the disk fills up
//
// Data moved by moveData goes through the wrapped files, which keep their system handles
// to themselves, so read and write faults hit it too. Files opened here stay wrapped
// after faults are changed. What no fault touches goes straight to the inner platform.
//
// What would reach outside the test is recorded instead of done: the single-instance
// lock is not taken, hand-overs to a running copy are noted and answered as set, no file
// association is written and no document is opened. endProcess writes "endProcess: <reason>" to
// stderr and ends the process with the inner platform's code, for death tests (EXPECT_EXIT).
//
// Thread-safe: the code under test may run on a worker thread.
class FailingPlatform : public ForwardingPlatform {
public:
    FailingPlatform();
    explicit FailingPlatform(std::unique_ptr<Platform> inner);
    ~FailingPlatform() override;
    FailingPlatform(const FailingPlatform&) = delete;
    FailingPlatform& operator=(const FailingPlatform&) = delete;

    // ---- faults
    void failNext(Operation operation, unsigned afterCalls = 0);
    void fail(Operation operation, Fault fault);
    // The hit read or write moves at most `bytes` bytes and reports that count.
    void shortReadNext(std::size_t bytes, Fault fault = {});
    void shortWriteNext(std::size_t bytes, Fault fault = {});
    void shortReadAtNext(std::size_t bytes, Fault fault = {});
    // Lets the files opened here hand over their system handles, so that the kernel's
    // own copy runs, and their views (mapForReading); no read or write fault reaches the
    // bytes either moves.
    void keepSystemHandles(bool keep = true);
    // The disk is full once `bytes` bytes in all have been written through this
    // platform from now on: writes stop short there.
    void limitDiskBytes(std::uint64_t bytes);
    // Allocations of more than `bytes` bytes fail.
    void limitAllocationSize(std::size_t bytes);
    // What totalPhysicalMemory reports; nothing means the system does not say.
    void setPhysicalMemory(std::optional<std::uint64_t> bytes);
    void setPlaces(PlaceOverrides places);
    // Sleeps return at once (they are still counted), so polling loops run quickly.
    void skipSleeping(bool skip = true);
    // Started threads wait until some thread has slept, so a test can count on the
    // starter polling at least once however the scheduler runs them.
    void holdThreadsUntilSleep(bool hold = true);
    // Reads (File::readInto, readAt) of files whose path contains the text wait until
    // releaseReads, so that a test can look at a job standing in the middle of its reading;
    // the first afterReads of them go through.
    void holdReads(std::string pathContains, unsigned afterReads = 0);
    void releaseReads();
    // Runs the hook once, just before the write (writeFrom or writeAt) of a file whose path
    // contains the text that comes after afterWrites such writes: to raise a stop request
    // in the middle of a job's writing, say.
    void runBeforeWrite(std::string pathContains, std::function<void()> hook,
                        unsigned afterWrites = 0);
    // Removes every fault, limit and override.
    void clearFaults();

    // ---- what happened
    // Calls attempted, whether or not they failed.
    [[nodiscard]] unsigned calls(Operation operation) const;
    // The same, of the calls on files whose path contains the text.
    [[nodiscard]] unsigned callsOn(Operation operation, const std::string& pathContains) const;
    // Calls that a fault made fail or cut short.
    [[nodiscard]] unsigned injected(Operation operation) const;
    [[nodiscard]] std::uint64_t bytesWritten() const;
    // Files opened here and not yet closed, to show every path closes what it opens.
    [[nodiscard]] int openFiles() const;
    // Every path passed to an open call, in order, whether it succeeded or not.
    [[nodiscard]] std::vector<std::string> openedPaths() const;
    [[nodiscard]] std::vector<std::string> registeredFolders() const;
    [[nodiscard]] std::vector<std::string> openedDocuments() const;
    [[nodiscard]] unsigned threadsStarted() const;
    // Reads waiting at the hold of holdReads now.
    [[nodiscard]] unsigned readsHeld() const;
    // Every path given to noteUnfinishedFile, in order (empty ones too).
    [[nodiscard]] std::vector<std::string> unfinishedFiles() const;
    // Every path given to noteFinishedFile, in order.
    [[nodiscard]] std::vector<std::string> finishedFiles() const;
    // Which starts take the lock; the inner platform's own scope unless set.
    void setInstanceScope(InstanceScope scope);
    [[nodiscard]] std::uint64_t millisecondsSlept() const;
    // What handOverToRunningCopy answers (NoAnswer unless set), the paths it was given,
    // and the taker receiveHandOvers was handed (empty until then).
    void setHandOverReply(HandOverReply reply);
    [[nodiscard]] std::vector<std::string> handedOver() const;
    [[nodiscard]] HandOverTaker handOverTaker() const;

    // ---- Platform: the calls a fault or an override can change
    [[nodiscard]] std::unique_ptr<File> openForReading(const std::string& path,
                                                       Sharing sharing) override;
    [[nodiscard]] std::unique_ptr<File> openForUpdate(const std::string& path) override;
    [[nodiscard]] std::unique_ptr<File> createFile(const std::string& path, CreateAccess access,
                                                   std::uint32_t attributes) override;
    [[nodiscard]] std::unique_ptr<File> createNewFile(const std::string& path, CreateAccess access,
                                                      std::uint32_t attributes) override;
    [[nodiscard]] std::optional<std::uint32_t> attributesOf(const std::string& path) override;
    [[nodiscard]] bool createFolder(const std::string& path) override;
    [[nodiscard]] bool removeFile(const std::string& path) override;
    [[nodiscard]] bool moveReplacing(const std::string& from, const std::string& to) override;
    void noteUnfinishedFile(const std::string& path) override;
    void noteFinishedFile(const std::string& path) override;
    [[nodiscard]] bool replaceFileContents(const std::string& path,
                                           std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] std::optional<std::uint64_t> totalPhysicalMemory() override;
    [[nodiscard]] ZeroedMemory allocateZeroed(std::size_t bytes) override;
    [[noreturn]] void endProcess(ExitReason reason) override;
    void startThread(std::function<void()> routine) override;
    void sleepMilliseconds(unsigned milliseconds) override;
    [[nodiscard]] bool claimSingleInstance() override;
    [[nodiscard]] InstanceScope instanceScope() const override;
    [[nodiscard]] std::string instanceLockName() override;
    [[nodiscard]] HandOverReply handOverToRunningCopy(std::string_view path) override;
    [[nodiscard]] bool receiveHandOvers(HandOverTaker take) override;
    [[nodiscard]] std::string errorText(int code) override;
    [[nodiscard]] std::string programFilePath() override;
    [[nodiscard]] bool isOnRemovableMedia(const std::string& path) override;
    [[nodiscard]] std::string userDataRoot() override;
    [[nodiscard]] std::string desktopFolder() override;
    [[nodiscard]] std::string installedShareFolder() override;
    void registerFileAssociation(const std::string& programFolder) override;
    void openDocument(const std::string& path) override;

    // Shared with the files opened here, which may outlive a test's expectations.
    struct State;

private:
    // Notes the path and the call, and wraps what the opener opens, unless a fault hits.
    [[nodiscard]] std::unique_ptr<File> open(const std::string& path,
                                             const std::function<std::unique_ptr<File>()>& opener);
    // The place the test set, else what the inner platform says.
    template <typename Value, typename Ask>
    [[nodiscard]] Value placed(std::optional<Value> PlaceOverrides::*place, Ask ask);

    std::shared_ptr<State> state_;
};

}  // namespace zarn::testing
