#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/platform.h"

namespace zarn {

// A file that passes every call to the file it wraps. A decorator derives from it and
// overrides only what it changes; what it leaves alone, the system handle included,
// reaches the wrapped file, so that the kernel's own copy still works through it.
class ForwardingFile : public File {
public:
    // The file must not be null: the methods call it without a test, so the result of an open is
    // checked before it is wrapped.
    explicit ForwardingFile(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}

    [[nodiscard]] std::uint64_t length() override { return inner_->length(); }
    [[nodiscard]] bool seekTo(std::uint64_t offset) override { return inner_->seekTo(offset); }
    [[nodiscard]] std::size_t readInto(std::span<std::uint8_t> buffer) override {
        return inner_->readInto(buffer);
    }
    [[nodiscard]] std::size_t writeFrom(std::span<const std::uint8_t> bytes) override {
        return inner_->writeFrom(bytes);
    }
    [[nodiscard]] FileTimes times() override { return inner_->times(); }
    [[nodiscard]] bool setTimes(const FileTimes& times) override { return inner_->setTimes(times); }
    [[nodiscard]] std::size_t readAt(std::uint64_t offset,
                                     std::span<std::uint8_t> buffer) override {
        return inner_->readAt(offset, buffer);
    }
    [[nodiscard]] std::size_t writeAt(std::uint64_t offset,
                                      std::span<const std::uint8_t> bytes) override {
        return inner_->writeAt(offset, bytes);
    }
    [[nodiscard]] std::unique_ptr<MappedBytes> mapForReading(std::uint64_t offset,
                                                             std::size_t count) override {
        return inner_->mapForReading(offset, count);
    }
    [[nodiscard]] bool reserve(std::uint64_t length) override { return inner_->reserve(length); }
    // Whoever holds this handle can move data without calling the methods above. A decorator that
    // must see each byte overrides this to return nothing, which keeps moveData off the kernel's
    // way.
    [[nodiscard]] std::optional<std::intptr_t> systemHandle() override {
        return inner_->systemHandle();
    }
    // A reason this decorator noted itself, else the wrapped file's.
    [[nodiscard]] int lastError() const override {
        // The qualified File::lastError() reads the value kept in this object; an unqualified call
        // would come back to this override without end. An own reason of 5 hides the wrapped
        // file's 13, and an own 0 lets the 13 through.
        return File::lastError() != 0 ? File::lastError() : inner_->lastError();
    }

protected:
    // Lends the wrapped file to an override; ownership stays here.
    [[nodiscard]] File& inner() { return *inner_; }

private:
    std::unique_ptr<File> inner_;
};

// A platform that passes each call to the object that serves its role: the files, the
// process and its memory, the places, the shell. By default all four are one inner
// platform, which it may own. A decorator that changes a whole role hands that role's
// object in (the window toolkit's shell); one that changes a few calls derives from this
// and overrides only those (the job's ledger, the tests' failing platform), reaching the
// rest through the role accessors.
//
// Every pass is defined in the core library, not in this header: a decorator outside it
// (the program's own, app/) would otherwise carry a copy of each pass it leaves alone.
class ForwardingPlatform : public Platform {
public:
    explicit ForwardingPlatform(Platform& inner);
    explicit ForwardingPlatform(std::unique_ptr<Platform> inner);
    // Every role of inner's but the shell, which is this one.
    ForwardingPlatform(Platform& inner, std::unique_ptr<Shell> shell);
    ~ForwardingPlatform() override;
    ForwardingPlatform(const ForwardingPlatform&) = delete;
    ForwardingPlatform& operator=(const ForwardingPlatform&) = delete;

    // ---- files and folders
    [[nodiscard]] std::unique_ptr<File> openForReading(const std::string& path,
                                                       Sharing sharing) override;
    [[nodiscard]] std::unique_ptr<File> openForUpdate(const std::string& path) override;
    [[nodiscard]] std::unique_ptr<File> createFile(const std::string& path, CreateAccess access,
                                                   std::uint32_t attributes) override;
    [[nodiscard]] std::unique_ptr<File> createNewFile(const std::string& path, CreateAccess access,
                                                      std::uint32_t attributes) override;
    [[nodiscard]] bool fileExists(const std::string& path) override;
    [[nodiscard]] std::optional<std::uint32_t> attributesOf(const std::string& path) override;
    [[nodiscard]] std::optional<FileIdentity> identityOf(const std::string& path) override;
    [[nodiscard]] bool createFolder(const std::string& path) override;
    [[nodiscard]] bool removeFile(const std::string& path) override;
    [[nodiscard]] bool removeEmptyFolder(const std::string& path) override;
    [[nodiscard]] bool removeAbandonedFile(const std::string& path) override;
    [[nodiscard]] bool moveReplacing(const std::string& from, const std::string& to) override;
    [[nodiscard]] std::vector<FolderFile> filesIn(const std::string& folder) override;
    void noteUnfinishedFile(const std::string& path) override;
    void noteFinishedFile(const std::string& path) override;
    [[nodiscard]] bool replaceFileContents(const std::string& path,
                                           std::span<const std::uint8_t> bytes) override;
    // The inner file system gets the files as they are: it takes the kernel's way only
    // where both files hand it their system handles.
    [[nodiscard]] std::uint64_t moveData(File& from, File& to, std::uint64_t count,
                                         std::span<std::uint8_t> scratch) override;
    [[nodiscard]] std::uint64_t moveDataAt(File& from, std::uint64_t fromAt, File& to,
                                           std::uint64_t toAt, std::uint64_t count,
                                           std::span<std::uint8_t> scratch) override;
    [[nodiscard]] std::unique_ptr<SharedTarget> shareTarget(File& target) override;
    [[nodiscard]] char pathSeparator() const override;

    // ---- the process and its memory
    [[nodiscard]] std::optional<std::uint64_t> totalPhysicalMemory() override;
    [[nodiscard]] ZeroedMemory allocateZeroed(std::size_t bytes) override;
    [[noreturn]] void endProcess(ExitReason reason) override;
    [[nodiscard]] int exitCode(ExitReason reason) const override;
    void startThread(std::function<void()> routine) override;
    void sleepMilliseconds(unsigned milliseconds) override;
    [[nodiscard]] bool claimSingleInstance() override;
    [[nodiscard]] InstanceScope instanceScope() const override;
    [[nodiscard]] std::string instanceLockName() override;
    [[nodiscard]] HandOverReply handOverToRunningCopy(std::string_view path) override;
    [[nodiscard]] bool receiveHandOvers(HandOverTaker take) override;
    void routeStopRequests(std::atomic<bool>& stop,
                           const std::atomic<std::uint32_t>& phase) override;
    [[nodiscard]] int stopRequestSignal() const override;
    [[nodiscard]] std::string errorText(int code) override;

    // ---- where things are
    [[nodiscard]] std::string programFilePath() override;
    [[nodiscard]] bool isOnRemovableMedia(const std::string& path) override;
    [[nodiscard]] std::string userDataRoot() override;
    [[nodiscard]] std::string desktopFolder() override;
    [[nodiscard]] std::string temporaryFolder() override;
    [[nodiscard]] std::string fullPathOf(const std::string& path) override;
    [[nodiscard]] std::string installedShareFolder() override;

    // ---- the shell
    void registerFileAssociation(const std::string& programFolder) override;
    void openDocument(const std::string& path) override;

protected:
    [[nodiscard]] FileSystem& files() { return files_; }
    [[nodiscard]] ProcessAndMemory& process() { return process_; }
    [[nodiscard]] const ProcessAndMemory& process() const { return process_; }
    [[nodiscard]] Places& places() { return places_; }
    [[nodiscard]] Shell& shell() { return shell_; }

private:
    std::unique_ptr<Platform> owned_;
    std::unique_ptr<Shell> ownedShell_;
    FileSystem& files_;
    ProcessAndMemory& process_;
    Places& places_;
    Shell& shell_;
};

}  // namespace zarn
