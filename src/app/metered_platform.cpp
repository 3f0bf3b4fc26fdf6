/*
 * Wraps another platform so that the progress of file work can be read from outside: it counts the
 * bytes written and remembers the number of the segment file opened last. Files opened or created
 * through it come back inside a wrapper that adds each write to the platform's counter, while bulk
 * moves are handed to the inner platform with the wrappers taken off and are counted from its
 * result. The other calls go straight through. The wrappers refer to the platform's counter, so
 * they must not outlive the platform.
 */
#include "app/metered_platform.h"

#include <cstdlib>

#include "engine/segment_format.h"

namespace zarn {

namespace {

// Owns the inner file and passes every call on to it; only writeFrom does anything more.
class MeteredFile final : public File {
public:
    MeteredFile(std::unique_ptr<File> inner, std::atomic<std::uint64_t>& written)
        : inner_(std::move(inner)), written_(written) {}

    [[nodiscard]] File& inner() { return *inner_; }

    std::uint64_t length() override { return inner_->length(); }
    bool seekTo(std::uint64_t offset) override { return inner_->seekTo(offset); }
    std::size_t readInto(std::span<std::uint8_t> buffer) override {
        return inner_->readInto(buffer);
    }
    std::size_t writeFrom(std::span<const std::uint8_t> bytes) override {
        const std::size_t put = inner_->writeFrom(bytes);
        // Adds what the inner file took, not what was asked: a short write of 300 out of 1000
        // bytes counts 300. Bytes written again over old ones count again.
        written_ += put;
        return put;
    }
    FileTimes times() override { return inner_->times(); }
    bool setTimes(const FileTimes& times) override { return inner_->setTimes(times); }
    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
        return inner_->readAt(offset, buffer);
    }

private:
    std::unique_ptr<File> inner_;
    std::atomic<std::uint64_t>& written_;
};

// The inner platform's fast paths need its own files.
File& unmetered(File& file) {
    if (auto* metered = dynamic_cast<MeteredFile*>(&file)) return metered->inner();
    return file;
}

}  // namespace

// Gives 0 when the path carries no number, and also for the digits 0000, so callers can take 0 as
// "no segment".
std::uint32_t segmentNumberOfPath(const std::string& path) {
    // The length test keeps the unsigned size() - 8 below from wrapping round.
    if (path.size() < 8 || !isSegmentPath(path)) return 0;
    std::uint32_t number = 0;
    // The four characters before the last four are the digits: in "repo0007.zrn" they are "0007",
    // which gives 7. The largest number is 9999.
    for (std::size_t i = path.size() - 8; i < path.size() - 4; ++i) {
        const char c = path[i];
        if (c < '0' || c > '9') return 0;
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return number;
}

std::unique_ptr<File> MeteredPlatform::meter(std::unique_ptr<File> file, const std::string& path) {
    // A failed open stays null for the caller and leaves the segment number unchanged.
    if (file == nullptr) return nullptr;
    // A path without a segment number leaves the last one standing, so opening other files in
    // between does not clear it. Opens for reading set it as well as those for writing.
    if (const std::uint32_t number = segmentNumberOfPath(path); number != 0) {
        segmentNumber_ = number;
    }
    return std::make_unique<MeteredFile>(std::move(file), bytesWritten_);
}

std::unique_ptr<File> MeteredPlatform::openForReading(const std::string& path, Sharing sharing) {
    return meter(inner_.openForReading(path, sharing), path);
}

std::unique_ptr<File> MeteredPlatform::openForUpdate(const std::string& path) {
    return meter(inner_.openForUpdate(path), path);
}

std::unique_ptr<File> MeteredPlatform::createFile(const std::string& path, CreateAccess access,
                                                  std::uint32_t attributes) {
    return meter(inner_.createFile(path, access, attributes), path);
}

bool MeteredPlatform::fileExists(const std::string& path) {
    return inner_.fileExists(path);
}

std::optional<std::uint32_t> MeteredPlatform::attributesOf(const std::string& path) {
    return inner_.attributesOf(path);
}

std::optional<FileIdentity> MeteredPlatform::identityOf(const std::string& path) {
    return inner_.identityOf(path);
}

bool MeteredPlatform::createFolder(const std::string& path) {
    return inner_.createFolder(path);
}

bool MeteredPlatform::removeFile(const std::string& path) {
    return inner_.removeFile(path);
}

// These bytes do not enter bytesWritten_.
bool MeteredPlatform::replaceFileContents(const std::string& path,
                                          std::span<const std::uint8_t> bytes) {
    return inner_.replaceFileContents(path, bytes);
}

std::uint64_t MeteredPlatform::moveData(File& from, File& to, std::uint64_t count,
                                        std::span<std::uint8_t> scratch) {
    // The inner platform works on its own files here, so its writes bypass MeteredFile::writeFrom
    // and the sum below counts them once.
    const std::uint64_t moved = inner_.moveData(unmetered(from), unmetered(to), count, scratch);
    bytesWritten_ += moved;
    return moved;
}

std::optional<std::uint64_t> MeteredPlatform::totalPhysicalMemory() {
    return inner_.totalPhysicalMemory();
}

ZeroedMemory MeteredPlatform::allocateZeroed(std::size_t bytes) {
    return inner_.allocateZeroed(bytes);
}

void MeteredPlatform::endProcess(ExitReason reason) {
    inner_.endProcess(reason);
    // The inner platform does not return either; the compiler cannot see that.
    std::abort();
}

int MeteredPlatform::exitCode(ExitReason reason) const {
    return inner_.exitCode(reason);
}

void MeteredPlatform::startThread(std::function<void()> routine) {
    inner_.startThread(std::move(routine));
}

void MeteredPlatform::sleepMilliseconds(unsigned milliseconds) {
    inner_.sleepMilliseconds(milliseconds);
}

bool MeteredPlatform::claimSingleInstance() {
    return inner_.claimSingleInstance();
}

std::string MeteredPlatform::programFilePath() {
    return inner_.programFilePath();
}

bool MeteredPlatform::isOnRemovableMedia(const std::string& path) {
    return inner_.isOnRemovableMedia(path);
}

std::string MeteredPlatform::userDataRoot() {
    return inner_.userDataRoot();
}

std::string MeteredPlatform::desktopFolder() {
    return inner_.desktopFolder();
}

std::string MeteredPlatform::installedShareFolder() {
    return inner_.installedShareFolder();
}

void MeteredPlatform::registerFileAssociation(const std::string& programFolder) {
    inner_.registerFileAssociation(programFolder);
}

void MeteredPlatform::openDocument(const std::string& path) {
    inner_.openDocument(path);
}

char MeteredPlatform::pathSeparator() const {
    return inner_.pathSeparator();
}

}  // namespace zarn
