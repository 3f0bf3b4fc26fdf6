#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/viewed_file_hash.h"
#include "engine/whole_file_hash.h"
#include "platform/forwarding_platform.h"
#include "support/temp_folder.h"

namespace zarn {
namespace {

using testing::patternBytes;
using testing::TempFolder;
using testing::writeBytes;

// On Linux anyone who may write a file may cut it shorter while it is mapped; Windows
// refuses to cut a mapped file.
// Another program cuts the source shorter while its second view is being read: the view
// faults past the new end, and the hash gives nothing rather than a digest of zeros or
// an ended program.
class CuttingPlatform : public ForwardingPlatform {
public:
    CuttingPlatform(Platform& inner, std::uint64_t keep) : ForwardingPlatform(inner), keep_(keep) {}

    std::unique_ptr<File> openForReading(const std::string& path, Sharing sharing) override {
        std::unique_ptr<File> file = ForwardingPlatform::openForReading(path, sharing);
        if (!file) return nullptr;
        return std::make_unique<CuttingFile>(std::move(file), path, keep_);
    }

private:
    class CuttingFile : public ForwardingFile {
    public:
        CuttingFile(std::unique_ptr<File> inner, std::string path, std::uint64_t keep)
            : ForwardingFile(std::move(inner)), path_(std::move(path)), keep_(keep) {}
        std::unique_ptr<MappedBytes> mapForReading(std::uint64_t offset,
                                                   std::size_t count) override {
            std::unique_ptr<MappedBytes> view = ForwardingFile::mapForReading(offset, count);
            if (view && offset > 0 && offset < keep_ + count && !cut_.exchange(true)) {
                std::filesystem::resize_file(path_, keep_);
            }
            return view;
        }

    private:
        std::string path_;
        std::uint64_t keep_;
        std::atomic<bool> cut_{false};
    };

    std::uint64_t keep_;
};

TEST(PosixHashFile, GivesNothingForAFileCutShorterUnderItsView) {
    const std::unique_ptr<Platform> system = makeSystemPlatform();
    TempFolder folder;
    const auto data = patternBytes(3 * kHashViewSize, 5);
    const std::string path = folder.file("source.bin");
    writeBytes(path, data);
    std::vector<std::uint8_t> scratch(kHashReadSize);
    WholeFileHash whole;
    whole.update(data);
    ASSERT_EQ(hashFile(*system, path, scratch), whole.digest()) << "the views are there";
    CuttingPlatform cutting(*system, kHashViewSize + 5000);
    EXPECT_FALSE(hashFile(cutting, path, scratch).has_value());
    EXPECT_EQ(std::filesystem::file_size(path), kHashViewSize + 5000);
}

}  // namespace
}  // namespace zarn
