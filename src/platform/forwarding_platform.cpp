/*
 * Passes each platform call on to one of four role references (files, process, places, shell) and
 * hands the answer back as it came. The constructors decide what those references name: four roles
 * of one inner platform, or three of them beside a separately supplied shell. Nothing is cached or
 * checked on the way, so failures, empty results and null pointers reach the caller just as the
 * inner object gave them. Control runs one way: the inner object is not handed this wrapper, so
 * calls it makes on itself bypass whatever a derived decorator overrides.
 */
#include "platform/forwarding_platform.h"

#include <cstdlib>

namespace zarn {

// Borrows inner and converts it to its four role bases, so all four references name one object.
// owned_ stays null, so the destructor leaves inner alone and the caller must keep it alive as
// long as this object is used.
ForwardingPlatform::ForwardingPlatform(Platform& inner)
    : files_(inner), process_(inner), places_(inner), shell_(inner) {}

// Members are initialised in the order the class declares them, and owned_ comes before the
// references, which is why they can bind to *owned_. The parameter inner is already null after the
// move, and it must not be null on entry, since *owned_ is dereferenced at once.
ForwardingPlatform::ForwardingPlatform(std::unique_ptr<Platform> inner)
    : owned_(std::move(inner)),
      files_(*owned_),
      process_(*owned_),
      places_(*owned_),
      shell_(*owned_) {}

// Owns the shell but only borrows inner, which must outlive the use of this object. Shell calls go
// to the given shell even though inner is a Shell too, and shell must not be null.
ForwardingPlatform::ForwardingPlatform(Platform& inner, std::unique_ptr<Shell> shell)
    : ownedShell_(std::move(shell)),
      files_(inner),
      process_(inner),
      places_(inner),
      shell_(*ownedShell_) {}

ForwardingPlatform::~ForwardingPlatform() = default;

std::unique_ptr<File> ForwardingPlatform::openForReading(const std::string& path, Sharing sharing) {
    return files_.openForReading(path, sharing);
}

std::unique_ptr<File> ForwardingPlatform::openForUpdate(const std::string& path) {
    return files_.openForUpdate(path);
}

std::unique_ptr<File> ForwardingPlatform::createFile(const std::string& path, CreateAccess access,
                                                     std::uint32_t attributes) {
    return files_.createFile(path, access, attributes);
}

std::unique_ptr<File> ForwardingPlatform::createNewFile(const std::string& path,
                                                        CreateAccess access,
                                                        std::uint32_t attributes) {
    return files_.createNewFile(path, access, attributes);
}

bool ForwardingPlatform::fileExists(const std::string& path) {
    return files_.fileExists(path);
}

std::optional<std::uint32_t> ForwardingPlatform::attributesOf(const std::string& path) {
    return files_.attributesOf(path);
}

std::optional<FileIdentity> ForwardingPlatform::identityOf(const std::string& path) {
    return files_.identityOf(path);
}

bool ForwardingPlatform::createFolder(const std::string& path) {
    return files_.createFolder(path);
}

bool ForwardingPlatform::removeFile(const std::string& path) {
    return files_.removeFile(path);
}

bool ForwardingPlatform::removeEmptyFolder(const std::string& path) {
    return files_.removeEmptyFolder(path);
}

bool ForwardingPlatform::removeAbandonedFile(const std::string& path) {
    return files_.removeAbandonedFile(path);
}

bool ForwardingPlatform::moveReplacing(const std::string& from, const std::string& to) {
    return files_.moveReplacing(from, to);
}

std::vector<FolderFile> ForwardingPlatform::filesIn(const std::string& folder) {
    return files_.filesIn(folder);
}

void ForwardingPlatform::noteUnfinishedFile(const std::string& path) {
    files_.noteUnfinishedFile(path);
}

void ForwardingPlatform::noteFinishedFile(const std::string& path) {
    files_.noteFinishedFile(path);
}

bool ForwardingPlatform::replaceFileContents(const std::string& path,
                                             std::span<const std::uint8_t> bytes) {
    return files_.replaceFileContents(path, bytes);
}

// FileSystem has a default that copies through scratch; passing the call on lets the inner
// platform choose its own way instead. Callers must compare the result with count, since that
// default stops at the first short read or write.
std::uint64_t ForwardingPlatform::moveData(File& from, File& to, std::uint64_t count,
                                           std::span<std::uint8_t> scratch) {
    return files_.moveData(from, to, count, scratch);
}

std::uint64_t ForwardingPlatform::moveDataAt(File& from, std::uint64_t fromAt, File& to,
                                             std::uint64_t toAt, std::uint64_t count,
                                             std::span<std::uint8_t> scratch) {
    return files_.moveDataAt(from, fromAt, to, toAt, count, scratch);
}

// The FileSystem default returns null, so without this pass the inner platform's own answer would
// never reach the caller.
std::unique_ptr<SharedTarget> ForwardingPlatform::shareTarget(File& target) {
    return files_.shareTarget(target);
}

char ForwardingPlatform::pathSeparator() const {
    return files_.pathSeparator();
}

std::optional<std::uint64_t> ForwardingPlatform::totalPhysicalMemory() {
    return process_.totalPhysicalMemory();
}

ZeroedMemory ForwardingPlatform::allocateZeroed(std::size_t bytes) {
    return process_.allocateZeroed(bytes);
}

int ForwardingPlatform::exitCode(ExitReason reason) const {
    return process_.exitCode(reason);
}

// routine is held by value, so moving it on spares a second copy of the callable and its captures.
void ForwardingPlatform::startThread(std::function<void()> routine) {
    process_.startThread(std::move(routine));
}

void ForwardingPlatform::sleepMilliseconds(unsigned milliseconds) {
    process_.sleepMilliseconds(milliseconds);
}

bool ForwardingPlatform::claimSingleInstance() {
    return process_.claimSingleInstance();
}

InstanceScope ForwardingPlatform::instanceScope() const {
    return process_.instanceScope();
}

std::string ForwardingPlatform::instanceLockName() {
    return process_.instanceLockName();
}

HandOverReply ForwardingPlatform::handOverToRunningCopy(std::string_view path) {
    return process_.handOverToRunningCopy(path);
}

bool ForwardingPlatform::receiveHandOvers(HandOverTaker take) {
    return process_.receiveHandOvers(std::move(take));
}

void ForwardingPlatform::routeStopRequests(std::atomic<bool>& stop,
                                           const std::atomic<std::uint32_t>& phase) {
    process_.routeStopRequests(stop, phase);
}

int ForwardingPlatform::stopRequestSignal() const {
    return process_.stopRequestSignal();
}

std::string ForwardingPlatform::errorText(int code) {
    return process_.errorText(code);
}

std::string ForwardingPlatform::programFilePath() {
    return places_.programFilePath();
}

bool ForwardingPlatform::isOnRemovableMedia(const std::string& path) {
    return places_.isOnRemovableMedia(path);
}

std::string ForwardingPlatform::userDataRoot() {
    return places_.userDataRoot();
}

std::string ForwardingPlatform::desktopFolder() {
    return places_.desktopFolder();
}

std::string ForwardingPlatform::temporaryFolder() {
    return places_.temporaryFolder();
}

std::string ForwardingPlatform::fullPathOf(const std::string& path) {
    return places_.fullPathOf(path);
}

std::string ForwardingPlatform::installedShareFolder() {
    return places_.installedShareFolder();
}

void ForwardingPlatform::registerFileAssociation(const std::string& programFolder) {
    shell_.registerFileAssociation(programFolder);
}

void ForwardingPlatform::openDocument(const std::string& path) {
    shell_.openDocument(path);
}

// Must not return, being declared [[noreturn]], so std::_Exit stands behind the inner call; it
// ends the process without running atexit handlers or static destructors. The code comes from
// process_, so a derived class that overrides only exitCode does not change it here.
void ForwardingPlatform::endProcess(ExitReason reason) {
    process_.endProcess(reason);
    // Only an inner platform that broke its promise gets here.
    std::_Exit(process_.exitCode(reason));
}

}  // namespace zarn
