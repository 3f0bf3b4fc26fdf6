/*
 * Works out the user's base folders from the environment, falling back to paths under the home
 * folder, and holds the small path and file helpers this needs. An empty string means that no
 * folder is known, so it is tested for before a subfolder is appended; desktopFromUserDirs answers
 * nullopt instead. Nothing is cached: each call reads the environment again.
 */
#include "platform/posix/xdg_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace zarn::posix {

std::string absoluteFolderFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return {};
    return withoutTrailingSeparators(value);
}

std::string homeFolder() {
    std::string home = absoluteFolderFromEnvironment("HOME");
    if (!home.empty()) return home;
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // ERANGE means the entry's strings did not fit, so the buffer doubles until they do or it
    // reaches 1 MiB, six doublings from 16384.
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    // pw_dir points into buffer, so the path is copied into the result before the buffer goes.
    if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return {};
    return withoutTrailingSeparators(found->pw_dir);
}

std::string configHome() {
    std::string folder = absoluteFolderFromEnvironment("XDG_CONFIG_HOME");
    if (!folder.empty()) return folder;
    const std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

std::string dataHome() {
    std::string folder = absoluteFolderFromEnvironment("XDG_DATA_HOME");
    if (!folder.empty()) return folder;
    const std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/.local/share";
}

// The file is written for the shell to source; its writers only ever produce a quoted
// value that is either absolute or starts with $HOME, which is all that is read here.
std::optional<std::string> desktopFromUserDirs(std::string_view contents, const std::string& home) {
    constexpr std::string_view kKey = "XDG_DESKTOP_DIR";
    std::optional<std::string> found;
    std::size_t lineStart = 0;
    while (lineStart < contents.size()) {
        std::size_t lineEnd = contents.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = contents.size();
        std::string_view line = contents.substr(lineStart, lineEnd - lineStart);
        // Set before any continue below, so that a skipped line cannot stall the loop.
        lineStart = lineEnd + 1;

        auto skipBlanks = [&line] {
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
                line.remove_prefix(1);
            }
        };
        skipBlanks();
        if (!line.starts_with(kKey)) continue;
        line.remove_prefix(kKey.size());
        skipBlanks();
        // This also turns away longer names that merely start with the key, such as
        // XDG_DESKTOP_DIRS.
        if (line.empty() || line.front() != '=') continue;
        line.remove_prefix(1);
        skipBlanks();
        if (line.empty() || line.front() != '"') continue;
        line.remove_prefix(1);

        bool underHome = false;
        if (line.starts_with("$HOME")) {
            underHome = true;
            line.remove_prefix(5);
            if (!line.empty() && line.front() == '/') {
                // The slash is put back when home is joined on: "$HOME/Desk" leaves Desk and, with
                // home /home/u, gives /home/u/Desk. A bare "$HOME" leaves an empty value, which
                // stands for home itself.
                line.remove_prefix(1);
            } else if (line.empty() || line.front() != '"') {
                continue;  // $HOMEfoo is some other variable
            }
        } else if (line.empty() || line.front() != '/') {
            continue;
        }

        std::string value;
        bool closed = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '"') {
                closed = true;
                break;
            }
            // The backslash is dropped and the next character kept as it is, so an escaped quote
            // does not end the value.
            if (line[i] == '\\' && i + 1 < line.size()) ++i;
            value.push_back(line[i]);
        }
        // A line without its closing quote is ignored, and a folder found earlier stands.
        if (!closed) continue;
        if (underHome) {
            if (home.empty()) continue;
            value = value.empty() ? home : std::string(home).append("/").append(value);
        }
        // Later lines override earlier ones, as when the shell sources the file.
        found = withoutTrailingSeparators(std::move(value));
    }
    return found;
}

std::string withoutTrailingSeparators(std::string path) {
    // Stopping at one character keeps the root, and an empty path stays empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool isFolder(const std::string& path) {
    struct stat status {};
    // stat follows links, so a link to a folder counts as one.
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool makeFolders(const std::string& path, unsigned permissions) {
    if (path.empty()) return false;
    if (isFolder(path)) return true;
    // Trailing slashes are passed over to find the parent: "/a/b/" gives slash 2 and so "/a". For
    // "/a" slash is 0 and for "a" there is none, which ends the recursion.
    const std::size_t slash = path.find_last_not_of('/') == std::string::npos
                                  ? std::string::npos
                                  : path.rfind('/', path.find_last_not_of('/'));
    if (slash != std::string::npos && slash > 0 &&
        !makeFolders(path.substr(0, slash), permissions)) {
        return false;
    }
    // Another process may create the folder after the check above; EEXIST is then a success,
    // unless the name belongs to something other than a folder.
    return ::mkdir(path.c_str(), static_cast<mode_t>(permissions)) == 0 ||
           (errno == EEXIST && isFolder(path));
}

std::optional<std::string> readSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // An empty file gives an empty string, distinct from the nullopt of one that did not open.
    std::string contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return contents;
}

}  // namespace zarn::posix
