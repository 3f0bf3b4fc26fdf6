#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

namespace zarn::testing {

namespace {

// A death test run in the "threadsafe" style starts the test program again, and the
// child builds the test's folders afresh before it ends without running a destructor.
// Those folders go under one folder that the first process names in its environment,
// which its children inherit, and removes when it ends.
constexpr const char* kChildFoldersVariable = "ZARN_TEST_DEATH_CHILD_FOLDERS";

void removeWritably(const std::filesystem::path& path) {
    std::error_code ignored;
    // Read-only files and folders left by a test must not stop the clean-up.
    for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path, ignored);
}

std::string randomSuffix() {
    std::random_device device;
    return std::to_string(device());
}

// Set up before main, while the process has one thread, so that setting the
// environment races with nobody.
class ChildFolders {
public:
    ChildFolders() {
        if (const char* inherited = std::getenv(kChildFoldersVariable)) {
            root_ = inherited;
            return;
        }
        std::error_code failed;
        const auto temporary = std::filesystem::temp_directory_path(failed);
        if (failed) return;
        root_ = temporary / ("zarn-test-death-children-" + randomSuffix());
        owned_ = true;
#ifdef _WIN32
        _putenv_s(kChildFoldersVariable, root_.string().c_str());
#else
        ::setenv(kChildFoldersVariable, root_.string().c_str(), 1);
#endif
    }
    ~ChildFolders() {
        if (owned_) removeWritably(root_);
    }
    ChildFolders(const ChildFolders&) = delete;
    ChildFolders& operator=(const ChildFolders&) = delete;

    // Where a folder of a death-test child goes; empty in the first process.
    [[nodiscard]] std::filesystem::path placeForChild() const {
        if (root_.empty() || GTEST_FLAG_GET(internal_run_death_test).empty()) return {};
        return root_;
    }

private:
    std::filesystem::path root_;
    bool owned_ = false;
};

const ChildFolders childFolders;

}  // namespace

TempFolder::TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string stem = "zarn-test";
    if (info != nullptr) stem += std::string("-") + info->test_suite_name() + "-" + info->name();
    for (char& c : stem) {
        if (c == '/' || c == '\\' || c == ' ') c = '_';
    }
    std::filesystem::path place = childFolders.placeForChild();
    if (place.empty()) place = std::filesystem::temp_directory_path();
    path_ = place / (stem + "-" + randomSuffix());
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    removeWritably(path_);
}

std::string TempFolder::file(const std::string& name) const {
    return (path_ / name).string();
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> patternBytes(std::size_t count, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::vector<std::uint8_t> bytes(count);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(generator());
    return bytes;
}

}  // namespace zarn::testing
