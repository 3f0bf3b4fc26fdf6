#include "platform/forwarding_platform.h"

#include <cstdlib>

namespace zarn {

std::unique_ptr<File> ForwardingPlatform::openForReading(const std::string& path, Sharing sharing) {
    return inner_.openForReading(path, sharing);
}

std::unique_ptr<File> ForwardingPlatform::openForUpdate(const std::string& path) {
    return inner_.openForUpdate(path);
}

std::unique_ptr<File> ForwardingPlatform::createFile(const std::string& path, CreateAccess access,
                                                     std::uint32_t attributes) {
    return inner_.createFile(path, access, attributes);
}

std::unique_ptr<File> ForwardingPlatform::createNewFile(const std::string& path,
                                                        CreateAccess access,
                                                        std::uint32_t attributes) {
    return inner_.createNewFile(path, access, attributes);
}

bool ForwardingPlatform::fileExists(const std::string& path) {
    return inner_.fileExists(path);
}

std::optional<std::uint32_t> ForwardingPlatform::attributesOf(const std::string& path) {
    return inner_.attributesOf(path);
}

std::optional<FileIdentity> ForwardingPlatform::identityOf(const std::string& path) {
    return inner_.identityOf(path);
}

bool ForwardingPlatform::createFolder(const std::string& path) {
    return inner_.createFolder(path);
}

bool ForwardingPlatform::removeFile(const std::string& path) {
    return inner_.removeFile(path);
}

bool ForwardingPlatform::removeEmptyFolder(const std::string& path) {
    return inner_.removeEmptyFolder(path);
}

bool ForwardingPlatform::removeAbandonedFile(const std::string& path) {
    return inner_.removeAbandonedFile(path);
}

bool ForwardingPlatform::moveReplacing(const std::string& from, const std::string& to) {
    return inner_.moveReplacing(from, to);
}

std::vector<FolderFile> ForwardingPlatform::filesIn(const std::string& folder) {
    return inner_.filesIn(folder);
}

void ForwardingPlatform::noteUnfinishedFile(const std::string& path) {
    inner_.noteUnfinishedFile(path);
}

void ForwardingPlatform::noteFinishedFile(const std::string& path) {
    inner_.noteFinishedFile(path);
}

InstanceScope ForwardingPlatform::instanceScope() const {
    return inner_.instanceScope();
}

std::string ForwardingPlatform::instanceLockName() {
    return inner_.instanceLockName();
}

void ForwardingPlatform::routeStopRequests(std::atomic<bool>& stop,
                                           const std::atomic<std::uint32_t>& phase) {
    inner_.routeStopRequests(stop, phase);
}

int ForwardingPlatform::stopRequestSignal() const {
    return inner_.stopRequestSignal();
}

std::string ForwardingPlatform::errorText(int code) {
    return inner_.errorText(code);
}

bool ForwardingPlatform::replaceFileContents(const std::string& path,
                                             std::span<const std::uint8_t> bytes) {
    return inner_.replaceFileContents(path, bytes);
}

// The inner platform gets the files as they are: it takes the kernel's way only where
// both files hand it their system handles.
std::uint64_t ForwardingPlatform::moveData(File& from, File& to, std::uint64_t count,
                                           std::span<std::uint8_t> scratch) {
    return inner_.moveData(from, to, count, scratch);
}

std::uint64_t ForwardingPlatform::moveDataAt(File& from, std::uint64_t fromAt, File& to,
                                             std::uint64_t toAt, std::uint64_t count,
                                             std::span<std::uint8_t> scratch) {
    return inner_.moveDataAt(from, fromAt, to, toAt, count, scratch);
}

std::unique_ptr<SharedTarget> ForwardingPlatform::shareTarget(File& target) {
    return inner_.shareTarget(target);
}

std::optional<std::uint64_t> ForwardingPlatform::totalPhysicalMemory() {
    return inner_.totalPhysicalMemory();
}

ZeroedMemory ForwardingPlatform::allocateZeroed(std::size_t bytes) {
    return inner_.allocateZeroed(bytes);
}

void ForwardingPlatform::endProcess(ExitReason reason) {
    inner_.endProcess(reason);
    // Only an inner platform that broke its promise gets here.
    std::_Exit(inner_.exitCode(reason));
}

int ForwardingPlatform::exitCode(ExitReason reason) const {
    return inner_.exitCode(reason);
}

void ForwardingPlatform::startThread(std::function<void()> routine) {
    inner_.startThread(std::move(routine));
}

void ForwardingPlatform::sleepMilliseconds(unsigned milliseconds) {
    inner_.sleepMilliseconds(milliseconds);
}

bool ForwardingPlatform::claimSingleInstance() {
    return inner_.claimSingleInstance();
}

std::string ForwardingPlatform::programFilePath() {
    return inner_.programFilePath();
}

bool ForwardingPlatform::isOnRemovableMedia(const std::string& path) {
    return inner_.isOnRemovableMedia(path);
}

std::string ForwardingPlatform::userDataRoot() {
    return inner_.userDataRoot();
}

std::string ForwardingPlatform::desktopFolder() {
    return inner_.desktopFolder();
}

std::string ForwardingPlatform::temporaryFolder() {
    return inner_.temporaryFolder();
}

std::string ForwardingPlatform::fullPathOf(const std::string& path) {
    return inner_.fullPathOf(path);
}

std::string ForwardingPlatform::installedShareFolder() {
    return inner_.installedShareFolder();
}

void ForwardingPlatform::registerFileAssociation(const std::string& programFolder) {
    inner_.registerFileAssociation(programFolder);
}

void ForwardingPlatform::openDocument(const std::string& path) {
    inner_.openDocument(path);
}

char ForwardingPlatform::pathSeparator() const {
    return inner_.pathSeparator();
}

}  // namespace zarn
