#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zarn::testing {

// A fresh, empty folder for one test, removed with everything in it afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    // The path of a name inside the folder, as the program's byte-string path.
    [[nodiscard]] std::string file(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// Small file helpers for tests.
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
[[nodiscard]] std::vector<std::uint8_t> readBytes(const std::string& path);
// Deterministic pseudo-random bytes, so a failing case can be told again.
[[nodiscard]] std::vector<std::uint8_t> patternBytes(std::size_t count, std::uint32_t seed);

}  // namespace zarn::testing
