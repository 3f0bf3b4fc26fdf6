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
    [[nodiscard]] std::optional<std::intptr_t> systemHandle() override {
        return inner_->systemHandle();
    }
    // A reason this decorator noted itself, else the wrapped file's.
    [[nodiscard]] int lastError() const override {
        return File::lastError() != 0 ? File::lastError() : inner_->lastError();
    }

protected:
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
// Each pass is written once, here, where it is declared. The constructors, the
// destructor and endProcess stay in the core library, so a user of this class outside it
// (the window module) carries none of its code.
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
                                                       Sharing sharing) override {
        return files_.openForReading(path, sharing);
    }
    [[nodiscard]] std::unique_ptr<File> openForUpdate(const std::string& path) override {
        return files_.openForUpdate(path);
    }
    [[nodiscard]] std::unique_ptr<File> createFile(const std::string& path, CreateAccess access,
                                                   std::uint32_t attributes) override {
        return files_.createFile(path, access, attributes);
    }
    [[nodiscard]] std::unique_ptr<File> createNewFile(const std::string& path, CreateAccess access,
                                                      std::uint32_t attributes) override {
        return files_.createNewFile(path, access, attributes);
    }
    [[nodiscard]] bool fileExists(const std::string& path) override {
        return files_.fileExists(path);
    }
    [[nodiscard]] std::optional<std::uint32_t> attributesOf(const std::string& path) override {
        return files_.attributesOf(path);
    }
    [[nodiscard]] std::optional<FileIdentity> identityOf(const std::string& path) override {
        return files_.identityOf(path);
    }
    [[nodiscard]] bool createFolder(const std::string& path) override {
        return files_.createFolder(path);
    }
    [[nodiscard]] bool removeFile(const std::string& path) override {
        return files_.removeFile(path);
    }
    [[nodiscard]] bool removeEmptyFolder(const std::string& path) override {
        return files_.removeEmptyFolder(path);
    }
    [[nodiscard]] bool removeAbandonedFile(const std::string& path) override {
        return files_.removeAbandonedFile(path);
    }
    [[nodiscard]] bool moveReplacing(const std::string& from, const std::string& to) override {
        return files_.moveReplacing(from, to);
    }
    [[nodiscard]] std::vector<FolderFile> filesIn(const std::string& folder) override {
        return files_.filesIn(folder);
    }
    void noteUnfinishedFile(const std::string& path) override { files_.noteUnfinishedFile(path); }
    void noteFinishedFile(const std::string& path) override { files_.noteFinishedFile(path); }
    [[nodiscard]] bool replaceFileContents(const std::string& path,
                                           std::span<const std::uint8_t> bytes) override {
        return files_.replaceFileContents(path, bytes);
    }
    // The inner file system gets the files as they are: it takes the kernel's way only
    // where both files hand it their system handles.
    [[nodiscard]] std::uint64_t moveData(File& from, File& to, std::uint64_t count,
                                         std::span<std::uint8_t> scratch) override {
        return files_.moveData(from, to, count, scratch);
    }
    [[nodiscard]] std::uint64_t moveDataAt(File& from, std::uint64_t fromAt, File& to,
                                           std::uint64_t toAt, std::uint64_t count,
                                           std::span<std::uint8_t> scratch) override {
        return files_.moveDataAt(from, fromAt, to, toAt, count, scratch);
    }
    [[nodiscard]] std::unique_ptr<SharedTarget> shareTarget(File& target) override {
        return files_.shareTarget(target);
    }
    [[nodiscard]] char pathSeparator() const override { return files_.pathSeparator(); }

    // ---- the process and its memory
    [[nodiscard]] std::optional<std::uint64_t> totalPhysicalMemory() override {
        return process_.totalPhysicalMemory();
    }
    [[nodiscard]] ZeroedMemory allocateZeroed(std::size_t bytes) override {
        return process_.allocateZeroed(bytes);
    }
    [[noreturn]] void endProcess(ExitReason reason) override;
    [[nodiscard]] int exitCode(ExitReason reason) const override {
        return process_.exitCode(reason);
    }
    void startThread(std::function<void()> routine) override {
        process_.startThread(std::move(routine));
    }
    void sleepMilliseconds(unsigned milliseconds) override {
        process_.sleepMilliseconds(milliseconds);
    }
    [[nodiscard]] bool claimSingleInstance() override { return process_.claimSingleInstance(); }
    [[nodiscard]] InstanceScope instanceScope() const override { return process_.instanceScope(); }
    [[nodiscard]] std::string instanceLockName() override { return process_.instanceLockName(); }
    [[nodiscard]] HandOverReply handOverToRunningCopy(std::string_view path) override {
        return process_.handOverToRunningCopy(path);
    }
    [[nodiscard]] bool receiveHandOvers(HandOverTaker take) override {
        return process_.receiveHandOvers(std::move(take));
    }
    void routeStopRequests(std::atomic<bool>& stop,
                           const std::atomic<std::uint32_t>& phase) override {
        process_.routeStopRequests(stop, phase);
    }
    [[nodiscard]] int stopRequestSignal() const override { return process_.stopRequestSignal(); }
    [[nodiscard]] std::string errorText(int code) override { return process_.errorText(code); }

    // ---- where things are
    [[nodiscard]] std::string programFilePath() override { return places_.programFilePath(); }
    [[nodiscard]] bool isOnRemovableMedia(const std::string& path) override {
        return places_.isOnRemovableMedia(path);
    }
    [[nodiscard]] std::string userDataRoot() override { return places_.userDataRoot(); }
    [[nodiscard]] std::string desktopFolder() override { return places_.desktopFolder(); }
    [[nodiscard]] std::string temporaryFolder() override { return places_.temporaryFolder(); }
    [[nodiscard]] std::string fullPathOf(const std::string& path) override {
        return places_.fullPathOf(path);
    }
    [[nodiscard]] std::string installedShareFolder() override {
        return places_.installedShareFolder();
    }

    // ---- the shell
    void registerFileAssociation(const std::string& programFolder) override {
        shell_.registerFileAssociation(programFolder);
    }
    void openDocument(const std::string& path) override { shell_.openDocument(path); }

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
