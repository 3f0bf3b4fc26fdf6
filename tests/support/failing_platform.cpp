/*
 * Wraps another platform so that tests can make its calls fail, cut them short or hold them, and
 * can afterwards ask what was called. An operation that takes faults goes through State::check(),
 * which counts it and compares it with the rules; on a hit the failure is returned, otherwise the
 * call normally goes on to the wrapped platform. Opened files are wrapped in FaultyFile, which
 * shares the same State, so faults and counters cover reads and writes as well. One mutex guards
 * that State, and hooks and file transfers run outside it.
 */
#include "support/failing_platform.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace zarn::testing {

namespace {

// Fail lets no byte through, while Short lets up to shortBytes of the call go on to the real file.
enum class Effect { Fail, Short };

// One fault with its progress: matched counts the calls that fit its filters, hit those it has
// struck. A used-up rule stays in the list and simply stops hitting.
struct Rule {
    Operation operation;
    Fault fault;
    Effect effect = Effect::Fail;
    std::size_t shortBytes = 0;
    unsigned matched = 0;
    unsigned hit = 0;
};

// Relies on Map being the last Operation. One added after it would index past the end of the
// counter arrays unless this line changes too.
constexpr std::size_t kOperationCount = static_cast<std::size_t>(Operation::Map) + 1;

const char* reasonName(ExitReason reason) {
    switch (reason) {
        case ExitReason::Finished:
            return "Finished";
        case ExitReason::ChecksumFailed:
            return "ChecksumFailed";
        case ExitReason::RepairFailed:
            return "RepairFailed";
        case ExitReason::DirectoryError:
            return "DirectoryError";
        case ExitReason::MemoryError:
            return "MemoryError";
        case ExitReason::Abandoned:
            return "Abandoned";
        case ExitReason::TransferError:
            return "TransferError";
        case ExitReason::Interrupted:
            return "Interrupted";
        case ExitReason::AlreadyRunning:
            return "AlreadyRunning";
    }
    return "Unknown";
}

}  // namespace

// Held through a shared_ptr by the platform, by its open files and by threads waiting to start, so
// a file that outlives the platform can still update its counters.
struct FailingPlatform::State {
    mutable std::mutex mutex;
    std::vector<Rule> rules;
    std::optional<std::uint64_t> diskBytesLeft;
    std::optional<std::size_t> allocationLimit;
    // Two layers: an empty outer optional asks the wrapped platform, while a set outer one with
    // nothing inside reports the size as unknown.
    std::optional<std::optional<std::uint64_t>> physicalMemory;
    PlaceOverrides places;
    bool skipSleeping = false;
    bool holdThreadsUntilSleep = false;
    std::condition_variable slept;
    bool keepSystemHandles = false;
    // Reads whose path contains this text wait while it is set. An empty string matches any path;
    // an empty optional holds nothing.
    std::optional<std::string> heldReads;
    unsigned readsLetThrough = 0;
    unsigned readsHeld = 0;
    std::condition_variable readsReleased;
    struct WriteHook {
        std::string pathContains;
        unsigned writesLeft = 0;
        std::function<void()> hook;
    };
    std::optional<WriteHook> writeHook;

    std::array<unsigned, kOperationCount> calls{};
    std::map<std::pair<Operation, std::string>, unsigned> callsByPath;
    // Counts calls that were hit, not rules: two rules striking the same call add 1.
    std::array<unsigned, kOperationCount> injected{};
    std::uint64_t bytesWritten = 0;
    int openFiles = 0;
    std::vector<std::string> openedPaths;
    std::vector<std::string> registeredFolders;
    std::vector<std::string> openedDocuments;
    std::vector<std::string> unfinishedFiles;
    std::vector<std::string> finishedFiles;
    std::optional<InstanceScope> instanceScope;
    HandOverReply handOverReply = HandOverReply::NoAnswer;
    std::vector<std::string> handedOver;
    HandOverTaker handOverTaker;
    unsigned threadsStarted = 0;
    std::uint64_t millisecondsSlept = 0;

    // Counts one call and tells whether a fault hits it. A short fault hands back how
    // many bytes may move; a failing fault hands back 0.
    struct Verdict {
        bool hit = false;
        std::size_t allowed = 0;
    };
    // A rule's filters come first, then its counters. With afterCalls 2 and times 1, the first two
    // matching calls raise matched to 1 and 2 and pass, the third makes it 3 and is hit, and the
    // fourth passes because hit has reached times. The loop goes on after a hit, so the other
    // rules count this call too.
    Verdict check(Operation operation, const std::string* path,
                  std::optional<std::size_t> bytes = std::nullopt) {
        const std::lock_guard lock(mutex);
        const auto index = static_cast<std::size_t>(operation);
        ++calls[index];
        // Calls without a path, such as allocations, appear in the totals alone.
        if (path != nullptr) ++callsByPath[{operation, *path}];
        Verdict verdict;
        for (Rule& rule : rules) {
            if (rule.operation != operation) continue;
            // A rule with a path filter cannot match a call that has no path.
            if (!rule.fault.pathContains.empty() &&
                (path == nullptr || path->find(rule.fault.pathContains) == std::string::npos)) {
                continue;
            }
            // The size must be equal, not just as large. A call that passes no size never matches
            // such a rule, since an empty optional differs from a set one.
            if (rule.fault.bytes && bytes != rule.fault.bytes) continue;
            ++rule.matched;
            if (rule.matched <= rule.fault.afterCalls || rule.hit >= rule.fault.times) continue;
            ++rule.hit;
            // A failing rule counts as 0 bytes, so next to a short fault of 100 the smaller value,
            // 0, is kept.
            const std::size_t allowed = rule.effect == Effect::Short ? rule.shortBytes : 0;
            // When two faults hit one call, the harsher one wins.
            verdict.allowed = verdict.hit ? std::min(verdict.allowed, allowed) : allowed;
            verdict.hit = true;
        }
        if (verdict.hit) {
            ++injected[index];
            noteSystemError(kInjectedErrorCode);
        }
        return verdict;
    }

    // Blocks the calling thread while reads of this path are held. The wait gives up the mutex,
    // which lets releaseReads() and the counters work in the meantime.
    void waitIfHeld(const std::string& path) {
        std::unique_lock lock(mutex);
        if (!heldReads || path.find(*heldReads) == std::string::npos) return;
        // With a count of 2, two matching reads pass and the third is held.
        if (readsLetThrough > 0) {
            --readsLetThrough;
            return;
        }
        // Raised under the same lock that the wait gives up, so a test that sees readsHeld() at 1
        // knows the reader has got as far as waiting.
        ++readsHeld;
        // The condition is that no hold is set at all. If holdReads() is called again before a
        // woken reader gets the lock, the reader goes on waiting, whatever the new path is.
        readsReleased.wait(lock, [this] { return !heldReads; });
        --readsHeld;
    }

    void add(Rule rule) {
        const std::lock_guard lock(mutex);
        rules.push_back(std::move(rule));
    }

    // Runs the write hook, once, when this write of the path is the one it waits for.
    void beforeWrite(const std::string& path) {
        // Moved out under the lock and called after it is released, so the hook may itself use the
        // platform without locking the mutex twice.
        std::function<void()> hook;
        {
            const std::lock_guard lock(mutex);
            if (!writeHook || path.find(writeHook->pathContains) == std::string::npos) return;
            // With writesLeft 2, two matching writes count it down to 0 and the third runs the
            // hook.
            if (writeHook->writesLeft > 0) {
                --writeHook->writesLeft;
                return;
            }
            hook = std::move(writeHook->hook);
            // Cleared before the hook runs, so writes made by the hook do not start it again, and
            // the hook may set a new one.
            writeHook.reset();
        }
        hook();
    }
};

namespace {

// Puts the faults in front of a real file. Its lifetime is what openFiles counts: the constructor
// adds one and the destructor takes it away.
class FaultyFile final : public ForwardingFile {
public:
    FaultyFile(std::shared_ptr<FailingPlatform::State> state, std::unique_ptr<File> inner,
               std::string path)
        : ForwardingFile(std::move(inner)), state_(std::move(state)), path_(std::move(path)) {
        const std::lock_guard lock(state_->mutex);
        ++state_->openFiles;
    }
    ~FaultyFile() override {
        const std::lock_guard lock(state_->mutex);
        --state_->openFiles;
    }
    FaultyFile(const FaultyFile&) = delete;
    FaultyFile& operator=(const FaultyFile&) = delete;

    std::uint64_t length() override {
        // A failed length is reported as 0, the same value an empty file gives.
        if (state_->check(Operation::Length, &path_).hit) return 0;
        return inner().length();
    }

    bool seekTo(std::uint64_t offset) override {
        if (state_->check(Operation::Seek, &path_).hit) return false;
        return inner().seekTo(offset);
    }

    // The hold comes before the check, so a held read is not yet counted in calls(), and a fault
    // added while it waits can still hit it.
    std::size_t readInto(std::span<std::uint8_t> buffer) override {
        state_->waitIfHeld(path_);
        const auto verdict = state_->check(Operation::Read, &path_);
        if (!verdict.hit) return inner().readInto(buffer);
        // A short read is a file that ends early, which no error explains.
        if (verdict.allowed == 0) noteError(kInjectedErrorCode);
        // The inner file is not asked, so its read position stays where it was.
        if (verdict.allowed == 0) return 0;
        // The smaller of the two sizes counts: with 100 bytes allowed, a buffer of 4096 gets at
        // most 100 and one of 50 at most 50.
        return inner().readInto(buffer.first(std::min(buffer.size(), verdict.allowed)));
    }

    std::size_t writeFrom(std::span<const std::uint8_t> bytes) override {
        return write(bytes, [this](std::span<const std::uint8_t> allowed) {
            return inner().writeFrom(allowed);
        });
    }

    // Counts as Operation::Write, just like writeFrom(), so one rule covers both. The part let
    // through is the front of the bytes, which keeps the offset right for a shortened write.
    std::size_t writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
        return write(bytes, [this, offset](std::span<const std::uint8_t> allowed) {
            return inner().writeAt(offset, allowed);
        });
    }

    // Checked as ReadAt, so a rule for Read leaves it alone, while holdReads() holds both kinds.
    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
        state_->waitIfHeld(path_);
        const auto verdict = state_->check(Operation::ReadAt, &path_);
        if (!verdict.hit) return inner().readAt(offset, buffer);
        if (verdict.allowed == 0) noteError(kInjectedErrorCode);
        if (verdict.allowed == 0) return 0;
        return inner().readAt(offset, buffer.first(std::min(buffer.size(), verdict.allowed)));
    }

    bool setTimes(const FileTimes& times) override {
        if (state_->check(Operation::SetTimes, &path_).hit) return false;
        return inner().setTimes(times);
    }

    // A view hands over the bytes past every read fault, like the kernel's copy.
    std::unique_ptr<MappedBytes> mapForReading(std::uint64_t offset, std::size_t count) override {
        if (state_->check(Operation::Map, &path_).hit) return nullptr;
        {
            // The Map call is already counted here, but a mapping refused by this switch does not
            // count as injected.
            const std::lock_guard lock(state_->mutex);
            if (!state_->keepSystemHandles) return nullptr;
        }
        return inner().mapForReading(offset, count);
    }

    // The kernel would move the bytes past every fault; without the handle a transfer
    // goes through the reads and writes above, unless the test lets the handles through.
    std::optional<std::intptr_t> systemHandle() override {
        {
            const std::lock_guard lock(state_->mutex);
            if (!state_->keepSystemHandles) return std::nullopt;
        }
        return inner().systemHandle();
    }

private:
    // A write of either kind, with the faults and the disk limit applied.
    template <typename Write>
    std::size_t write(std::span<const std::uint8_t> bytes, Write writeAllowed) {
        // The hook comes before the check, so a fault or disk limit that it sets already applies
        // to this write.
        state_->beforeWrite(path_);
        const auto verdict = state_->check(Operation::Write, &path_);
        // A failing rule allows 0 bytes and a short one at most its own size; without a hit the
        // whole span may go.
        std::size_t allowed = verdict.hit ? std::min(bytes.size(), verdict.allowed) : bytes.size();
        if (verdict.hit) noteError(kInjectedErrorCode);
        {
            const std::lock_guard lock(state_->mutex);
            // The disk limit narrows what the rules left over. With 100 bytes left, a write of 250
            // passes on its first 100 and notes an error; the next one gets 0 and returns without
            // reaching the file.
            if (state_->diskBytesLeft) {
                allowed = static_cast<std::size_t>(
                    std::min<std::uint64_t>(allowed, *state_->diskBytesLeft));
                // A write hit by a rule was already counted as injected in check(), so it is not
                // counted a second time here.
                if (allowed < bytes.size() && !verdict.hit) {
                    ++state_->injected[static_cast<std::size_t>(Operation::Write)];
                    noteError(kInjectedErrorCode);
                }
            }
        }
        if (allowed == 0) return 0;
        // Done without the lock, so a slow write does not stop other threads from using the
        // platform.
        const std::size_t written = writeAllowed(bytes.first(allowed));
        const std::lock_guard lock(state_->mutex);
        state_->bytesWritten += written;
        // Takes off what the file really accepted, not what was allowed. The min keeps the
        // unsigned remainder from wrapping when another write or a new limit lowered it between
        // the two locks.
        if (state_->diskBytesLeft)
            *state_->diskBytesLeft -= std::min<std::uint64_t>(written, *state_->diskBytesLeft);
        return written;
    }

    std::shared_ptr<FailingPlatform::State> state_;
    std::string path_;
};

}  // namespace

FailingPlatform::FailingPlatform() : FailingPlatform(makeSystemPlatform()) {}

FailingPlatform::FailingPlatform(std::unique_ptr<Platform> inner)
    : ForwardingPlatform(std::move(inner)), state_(std::make_shared<State>()) {}

FailingPlatform::~FailingPlatform() = default;

// ---------------------------------------------------------------- faults

void FailingPlatform::failNext(Operation operation, unsigned afterCalls) {
    // With afterCalls at 0 the very next call of that operation is hit, and the one after it
    // passes again.
    fail(operation, Fault{afterCalls, 1, {}});
}

// Rules add up rather than replace each other. A new rule starts counting at 0, so afterCalls
// refers to matching calls from now on, not to those already made.
void FailingPlatform::fail(Operation operation, Fault fault) {
    state_->add(Rule{operation, std::move(fault), Effect::Fail, 0, 0, 0});
}

// The allowance applies to each hit by itself: 10 bytes with times 2 shorten two reads to at most
// 10 bytes each. A size of 0 acts like a failing read.
void FailingPlatform::shortReadNext(std::size_t bytes, Fault fault) {
    state_->add(Rule{Operation::Read, std::move(fault), Effect::Short, bytes, 0, 0});
}

// Applies to writes at an offset as well, since both kinds are checked as Operation::Write.
void FailingPlatform::shortWriteNext(std::size_t bytes, Fault fault) {
    state_->add(Rule{Operation::Write, std::move(fault), Effect::Short, bytes, 0, 0});
}

void FailingPlatform::shortReadAtNext(std::size_t bytes, Fault fault) {
    state_->add(Rule{Operation::ReadAt, std::move(fault), Effect::Short, bytes, 0, 0});
}

// Lets system handles and mapped views through; bytes moved by way of them pass neither the read
// and write faults nor the counters.
void FailingPlatform::keepSystemHandles(bool keep) {
    const std::lock_guard lock(state_->mutex);
    state_->keepSystemHandles = keep;
}

// Sets the space left from this moment; bytes written earlier are not taken off it.
void FailingPlatform::limitDiskBytes(std::uint64_t bytes) {
    const std::lock_guard lock(state_->mutex);
    state_->diskBytesLeft = bytes;
}

// The limit holds for one request at a time, not for the sum of them.
void FailingPlatform::limitAllocationSize(std::size_t bytes) {
    const std::lock_guard lock(state_->mutex);
    state_->allocationLimit = bytes;
}

// An empty value here means that the size is reported as unknown; the real size comes back with
// clearFaults().
void FailingPlatform::setPhysicalMemory(std::optional<std::uint64_t> bytes) {
    const std::lock_guard lock(state_->mutex);
    state_->physicalMemory = bytes;
}

// Replaces the overrides as a whole, so a place missing from the new ones is asked of the wrapped
// platform again.
void FailingPlatform::setPlaces(PlaceOverrides places) {
    const std::lock_guard lock(state_->mutex);
    state_->places = std::move(places);
}

void FailingPlatform::skipSleeping(bool skip) {
    const std::lock_guard lock(state_->mutex);
    state_->skipSleeping = skip;
}

// Looked at when a thread is started. Turning it off does not wake threads that already wait; they
// still need a sleep.
void FailingPlatform::holdThreadsUntilSleep(bool hold) {
    const std::lock_guard lock(state_->mutex);
    state_->holdThreadsUntilSleep = hold;
}

// A new call replaces the path and the count of the one before, since there is room for a single
// hold.
void FailingPlatform::holdReads(std::string pathContains, unsigned afterReads) {
    const std::lock_guard lock(state_->mutex);
    state_->heldReads = std::move(pathContains);
    state_->readsLetThrough = afterReads;
}

// Replaces a hook that has not run yet. With afterWrites at 0 the next matching write runs it.
void FailingPlatform::runBeforeWrite(std::string pathContains, std::function<void()> hook,
                                     unsigned afterWrites) {
    const std::lock_guard lock(state_->mutex);
    state_->writeHook = State::WriteHook{std::move(pathContains), afterWrites, std::move(hook)};
}

void FailingPlatform::releaseReads() {
    {
        // The hold must be gone before the notification, because a woken reader checks it and
        // would go back to waiting.
        const std::lock_guard lock(state_->mutex);
        state_->heldReads.reset();
    }
    state_->readsReleased.notify_all();
}

unsigned FailingPlatform::readsHeld() const {
    const std::lock_guard lock(state_->mutex);
    return state_->readsHeld;
}

// Takes back the faults, limits, overrides and holds, and wakes held readers. What was counted or
// recorded stays, and so do the instance scope, the hand-over reply and holdThreadsUntilSleep.
void FailingPlatform::clearFaults() {
    const std::lock_guard lock(state_->mutex);
    state_->rules.clear();
    state_->diskBytesLeft.reset();
    state_->allocationLimit.reset();
    state_->physicalMemory.reset();
    state_->places = PlaceOverrides{};
    state_->skipSleeping = false;
    state_->keepSystemHandles = false;
    state_->heldReads.reset();
    state_->writeHook.reset();
    state_->readsReleased.notify_all();
}

// ---------------------------------------------------------------- what happened

unsigned FailingPlatform::calls(Operation operation) const {
    // Includes calls that a fault hit, as check() counts before it looks at the rules.
    const std::lock_guard lock(state_->mutex);
    return state_->calls[static_cast<std::size_t>(operation)];
}

// Adds up the paths that contain the text: two files under "out/" with 3 and 4 reads give 7. An
// empty text takes in all paths, but not calls made without one.
unsigned FailingPlatform::callsOn(Operation operation, const std::string& pathContains) const {
    const std::lock_guard lock(state_->mutex);
    unsigned count = 0;
    for (const auto& [call, times] : state_->callsByPath) {
        if (call.first == operation && call.second.find(pathContains) != std::string::npos) {
            count += times;
        }
    }
    return count;
}

// Includes writes cut by the disk limit and allocations over the size limit, which no rule caused.
unsigned FailingPlatform::injected(Operation operation) const {
    const std::lock_guard lock(state_->mutex);
    return state_->injected[static_cast<std::size_t>(operation)];
}

std::uint64_t FailingPlatform::bytesWritten() const {
    const std::lock_guard lock(state_->mutex);
    return state_->bytesWritten;
}

int FailingPlatform::openFiles() const {
    const std::lock_guard lock(state_->mutex);
    return state_->openFiles;
}

std::vector<std::string> FailingPlatform::openedPaths() const {
    // The list is copied under the lock, so the caller can go through it while other threads open
    // files.
    const std::lock_guard lock(state_->mutex);
    return state_->openedPaths;
}

std::vector<std::string> FailingPlatform::registeredFolders() const {
    const std::lock_guard lock(state_->mutex);
    return state_->registeredFolders;
}

std::vector<std::string> FailingPlatform::openedDocuments() const {
    const std::lock_guard lock(state_->mutex);
    return state_->openedDocuments;
}

unsigned FailingPlatform::threadsStarted() const {
    const std::lock_guard lock(state_->mutex);
    return state_->threadsStarted;
}

std::uint64_t FailingPlatform::millisecondsSlept() const {
    const std::lock_guard lock(state_->mutex);
    return state_->millisecondsSlept;
}

// ---------------------------------------------------------------- files and folders

std::unique_ptr<File> FailingPlatform::open(const std::string& path,
                                            const std::function<std::unique_ptr<File>()>& opener) {
    {
        // Recorded before the check, so openedPaths() also lists attempts that failed.
        const std::lock_guard lock(state_->mutex);
        state_->openedPaths.push_back(path);
    }
    // A hit returns before the opener runs, so a failed creation leaves nothing new on the disk.
    if (state_->check(Operation::Open, &path).hit) return nullptr;
    std::unique_ptr<File> file = opener();
    if (!file) return nullptr;
    return std::make_unique<FaultyFile>(state_, std::move(file), path);
}

std::unique_ptr<File> FailingPlatform::openForReading(const std::string& path, Sharing sharing) {
    return open(path, [&] { return files().openForReading(path, sharing); });
}

std::unique_ptr<File> FailingPlatform::openForUpdate(const std::string& path) {
    return open(path, [&] { return files().openForUpdate(path); });
}

// Checked as Operation::Open like the other ways to open a file, so a fault meant for creation
// alone has to be told apart by its path.
std::unique_ptr<File> FailingPlatform::createFile(const std::string& path, CreateAccess access,
                                                  std::uint32_t attributes) {
    return open(path, [&] { return files().createFile(path, access, attributes); });
}

std::unique_ptr<File> FailingPlatform::createNewFile(const std::string& path, CreateAccess access,
                                                     std::uint32_t attributes) {
    return open(path, [&] { return files().createNewFile(path, access, attributes); });
}

std::optional<std::uint32_t> FailingPlatform::attributesOf(const std::string& path) {
    if (state_->check(Operation::Attributes, &path).hit) return std::nullopt;
    return files().attributesOf(path);
}

bool FailingPlatform::createFolder(const std::string& path) {
    if (state_->check(Operation::CreateFolder, &path).hit) return false;
    return files().createFolder(path);
}

bool FailingPlatform::removeFile(const std::string& path) {
    if (state_->check(Operation::RemoveFile, &path).hit) return false;
    return files().removeFile(path);
}

// Faults and counters go by the new name; a path filter that fits just the old name does not
// match.
bool FailingPlatform::moveReplacing(const std::string& from, const std::string& to) {
    if (state_->check(Operation::Rename, &to).hit) return false;
    return files().moveReplacing(from, to);
}

void FailingPlatform::noteUnfinishedFile(const std::string& path) {
    {
        // The lock covers the list alone and is released before the wrapped platform is told.
        const std::lock_guard lock(state_->mutex);
        state_->unfinishedFiles.push_back(path);
    }
    files().noteUnfinishedFile(path);
}

void FailingPlatform::noteFinishedFile(const std::string& path) {
    {
        const std::lock_guard lock(state_->mutex);
        state_->finishedFiles.push_back(path);
    }
    files().noteFinishedFile(path);
}

std::vector<std::string> FailingPlatform::finishedFiles() const {
    const std::lock_guard lock(state_->mutex);
    return state_->finishedFiles;
}

std::vector<std::string> FailingPlatform::unfinishedFiles() const {
    const std::lock_guard lock(state_->mutex);
    return state_->unfinishedFiles;
}

std::string FailingPlatform::errorText(int code) {
    // The injected code has a text of its own, so a test can recognise its fault in a message;
    // other codes keep the system's wording.
    if (code == kInjectedErrorCode) return kInjectedErrorText;
    return process().errorText(code);
}

// Goes to the wrapped platform in one step, so write rules, the write hook, the disk limit and
// bytesWritten() do not apply to it.
bool FailingPlatform::replaceFileContents(const std::string& path,
                                          std::span<const std::uint8_t> bytes) {
    if (state_->check(Operation::ReplaceContents, &path).hit) return false;
    return files().replaceFileContents(path, bytes);
}

// ---------------------------------------------------------------- memory

std::optional<std::uint64_t> FailingPlatform::totalPhysicalMemory() {
    {
        const std::lock_guard lock(state_->mutex);
        // Takes off the outer optional alone; the inner one is returned as it is and may be empty,
        // for an unknown size.
        if (state_->physicalMemory) return *state_->physicalMemory;
    }
    return process().totalPhysicalMemory();
}

ZeroedMemory FailingPlatform::allocateZeroed(std::size_t bytes) {
    // Passes the size along, so a rule can pick out one allocation by its exact byte count. A
    // refusal is a null pointer, not an exception.
    if (state_->check(Operation::Allocate, nullptr, bytes).hit) return ZeroedMemory(nullptr, {});
    {
        const std::lock_guard lock(state_->mutex);
        // A request of exactly the limit passes: at 1024 bytes, 1024 is granted and 1025 refused.
        if (state_->allocationLimit && bytes > *state_->allocationLimit) {
            ++state_->injected[static_cast<std::size_t>(Operation::Allocate)];
            return ZeroedMemory(nullptr, {});
        }
    }
    return process().allocateZeroed(bytes);
}

// ---------------------------------------------------------------- process

void FailingPlatform::endProcess(ExitReason reason) {
    // Written and flushed before the call is passed on, because the process may be gone once it is
    // made.
    std::fprintf(stderr, "endProcess: %s\n", reasonName(reason));
    std::fflush(stderr);
    ForwardingPlatform::endProcess(reason);
}

void FailingPlatform::startThread(std::function<void()> routine) {
    bool hold = false;
    {
        const std::lock_guard lock(state_->mutex);
        ++state_->threadsStarted;
        hold = state_->holdThreadsUntilSleep;
    }
    if (hold) {
        // Wraps the routine so that the new thread itself does the waiting and startThread()
        // returns at once. It holds the State by its own shared_ptr, not through this platform.
        routine = [state = state_, routine = std::move(routine)] {
            {
                std::unique_lock lock(state->mutex);
                // Tests the total slept so far. If there was a sleep before the thread started, it
                // does not wait at all; a sleep of 0 milliseconds releases nobody.
                state->slept.wait(lock, [&] { return state->millisecondsSlept > 0; });
            }
            routine();
        };
    }
    process().startThread(std::move(routine));
}

// Adds the full time even when sleeping is skipped, so sleeps of 50 and 200 report 250 though no
// time passed.
void FailingPlatform::sleepMilliseconds(unsigned milliseconds) {
    bool skip = false;
    {
        const std::lock_guard lock(state_->mutex);
        state_->millisecondsSlept += milliseconds;
        skip = state_->skipSleeping;
    }
    // Comes before the sleep itself, so held threads can run while this one sleeps.
    state_->slept.notify_all();
    if (skip) {
        // Gives other threads a turn, so a loop that polls with sleeps does not simply spin.
        std::this_thread::yield();
    } else {
        process().sleepMilliseconds(milliseconds);
    }
}

// The wrapped platform is not asked, so tests running side by side do not compete for a real lock.
// The claim succeeds unless a fault hits it.
bool FailingPlatform::claimSingleInstance() {
    return !state_->check(Operation::ClaimInstance, nullptr).hit;
}

InstanceScope FailingPlatform::instanceScope() const {
    const std::lock_guard lock(state_->mutex);
    // The argument of value_or() is evaluated first, so the wrapped platform is asked even when a
    // scope was set.
    return state_->instanceScope.value_or(process().instanceScope());
}

void FailingPlatform::setInstanceScope(InstanceScope scope) {
    const std::lock_guard lock(state_->mutex);
    state_->instanceScope = scope;
}

std::string FailingPlatform::instanceLockName() {
    return "test lock";
}

// Notes the path and sends nothing. The answer is NoAnswer until setHandOverReply() gives another.
HandOverReply FailingPlatform::handOverToRunningCopy(std::string_view path) {
    const std::lock_guard lock(state_->mutex);
    state_->handedOver.emplace_back(path);
    return state_->handOverReply;
}

// Keeps the taker without calling it; a test fetches it with handOverTaker() and plays the other
// copy by calling it.
bool FailingPlatform::receiveHandOvers(HandOverTaker take) {
    const std::lock_guard lock(state_->mutex);
    state_->handOverTaker = std::move(take);
    return true;
}

void FailingPlatform::setHandOverReply(HandOverReply reply) {
    const std::lock_guard lock(state_->mutex);
    state_->handOverReply = reply;
}

std::vector<std::string> FailingPlatform::handedOver() const {
    const std::lock_guard lock(state_->mutex);
    return state_->handedOver;
}

HandOverTaker FailingPlatform::handOverTaker() const {
    // Returned as a copy, so the test calls it after the lock is released and it may use the
    // platform.
    const std::lock_guard lock(state_->mutex);
    return state_->handOverTaker;
}

// ---------------------------------------------------------------- where things are

template <typename Value, typename Ask>
Value FailingPlatform::placed(std::optional<Value> PlaceOverrides::*place, Ask ask) {
    {
        // The member pointer picks the override to look at, so one body serves places of different
        // types. ask() runs after the lock is released.
        const std::lock_guard lock(state_->mutex);
        // What counts is whether the override is set, not its value: false or an empty string is
        // returned as the answer too.
        if (state_->places.*place) return *(state_->places.*place);
    }
    return ask();
}

std::string FailingPlatform::programFilePath() {
    return placed(&PlaceOverrides::programFilePath, [&] { return places().programFilePath(); });
}

// One override answers for all paths; without it the path is passed on to the wrapped platform.
bool FailingPlatform::isOnRemovableMedia(const std::string& path) {
    return placed(&PlaceOverrides::removableMedia,
                  [&] { return places().isOnRemovableMedia(path); });
}

std::string FailingPlatform::userDataRoot() {
    return placed(&PlaceOverrides::userDataRoot, [&] { return places().userDataRoot(); });
}

std::string FailingPlatform::desktopFolder() {
    return placed(&PlaceOverrides::desktopFolder, [&] { return places().desktopFolder(); });
}

std::string FailingPlatform::installedShareFolder() {
    return placed(&PlaceOverrides::installedShareFolder,
                  [&] { return places().installedShareFolder(); });
}

// ---------------------------------------------------------------- shell integration

void FailingPlatform::registerFileAssociation(const std::string& programFolder) {
    // Recorded and not passed on, so a test run leaves the system's file associations as they are.
    const std::lock_guard lock(state_->mutex);
    state_->registeredFolders.push_back(programFolder);
}

// Recorded in the same way, so no program is started for the document.
void FailingPlatform::openDocument(const std::string& path) {
    const std::lock_guard lock(state_->mutex);
    state_->openedDocuments.push_back(path);
}

}  // namespace zarn::testing
