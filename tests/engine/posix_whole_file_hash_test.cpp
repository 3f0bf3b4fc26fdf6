#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/whole_file_hash.h"
#include "platform/forwarding_platform.h"
#include "support/temp_folder.h"

namespace zarn {
namespace {

using testing::patternBytes;
using testing::TempFolder;
using testing::writeBytes;

// On Linux anyone who may write a file may change its length while it is being read;
// Windows refuses to while the hash holds it open. Here another program cuts the source
// shorter, or adds to it, right after the hash's first read: the hash gives nothing
// rather than a digest of a file that was never there.
class ChangingPlatform : public ForwardingPlatform {
public:
    ChangingPlatform(Platform& inner, std::int64_t change)
        : ForwardingPlatform(inner), change_(change) {}

    std::unique_ptr<File> openForReading(const std::string& path, Sharing sharing) override {
        std::unique_ptr<File> file = ForwardingPlatform::openForReading(path, sharing);
        if (!file) return nullptr;
        return std::make_unique<ChangingFile>(std::move(file), path, change_);
    }

private:
    class ChangingFile : public ForwardingFile {
    public:
        ChangingFile(std::unique_ptr<File> inner, std::string path, std::int64_t change)
            : ForwardingFile(std::move(inner)), path_(std::move(path)), change_(change) {}
        std::size_t readInto(std::span<std::uint8_t> buffer) override {
            const std::size_t got = ForwardingFile::readInto(buffer);
            if (!changed_.exchange(true)) {
                const auto length = static_cast<std::int64_t>(std::filesystem::file_size(path_));
                std::filesystem::resize_file(path_, static_cast<std::uintmax_t>(length + change_));
            }
            return got;
        }

    private:
        std::string path_;
        std::int64_t change_;
        std::atomic<bool> changed_{false};
    };

    std::int64_t change_;
};

TEST(PosixHashFile, GivesNothingForAFileWhoseLengthChangesWhileItIsRead) {
    const std::unique_ptr<Platform> system = makeSystemPlatform();
    TempFolder folder;
    const auto data = patternBytes(3 * kHashReadSize + 100, 5);
    const std::string path = folder.file("source.bin");
    std::vector<std::uint8_t> scratch(kHashReadSize);
    WholeFileHash whole;
    whole.update(data);
    struct Case {
        const char* name;
        std::int64_t change;
    } const cases[] = {
        {"cut into its last piece", -200},
        {"cut into its second piece", -static_cast<std::int64_t>(2 * kHashReadSize)},
        {"grown", 4096},
    };
    for (const Case& c : cases) {
        writeBytes(path, data);
        ASSERT_EQ(hashFile(*system, path, scratch), whole.digest()) << c.name;
        ChangingPlatform changing(*system, c.change);
        EXPECT_FALSE(hashFile(changing, path, scratch).has_value()) << c.name;
        EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(path)),
                  static_cast<std::int64_t>(data.size()) + c.change)
            << c.name;
    }
}

}  // namespace
}  // namespace zarn
