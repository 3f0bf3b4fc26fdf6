#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/posix/posix_platform_state.h"
#include "platform/posix/removable_media.h"
#include "platform/posix/xdg_folders.h"

namespace zarn {

namespace {

std::string parentOf(const std::string& path) {
    const std::string trimmed = posix::withoutTrailingSeparators(path);
    const std::size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return trimmed.substr(0, slash);
}

// The next folder to try for a path that does not exist: its parent, or the current folder
// for a bare name. Made, not assigned: GCC 12 takes an assignment of "." for an overlapping
// copy.
std::string nearerFolder(const std::string& path) {
    std::string parent = parentOf(path);
    return parent.empty() ? std::string(".") : parent;
}

}  // namespace

std::string SystemPlatform::programFilePath() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return {};
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        if (buffer.size() >= (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
}

// A path that does not exist yet (an output folder still to be made) is judged by the
// nearest folder above it that does.
bool SystemPlatform::isOnRemovableMedia(const std::string& path) {
    std::string probe = path.empty() ? std::string(".") : path;
    struct stat status {};
    while (::stat(probe.c_str(), &status) != 0) {
        std::string parent = nearerFolder(probe);
        if (parent == probe) return false;
        probe = std::move(parent);
    }
    return posix::isRemovableBlockDevice("/sys", ::major(status.st_dev), ::minor(status.st_dev));
}

// A new account may have no ~/.config yet; without it the per-user folders below it
// could not be made and the settings of an installed copy would silently not be kept.
// Made owner-only, as the XDG base directory rules ask of a folder made on first use.
std::string SystemPlatform::userDataRoot() {
    std::string config = posix::configHome();
    if (!config.empty()) (void)posix::makeFolders(config, 0700);
    return config;
}

std::string SystemPlatform::temporaryFolder() {
    std::string fromEnvironment = posix::absoluteFolderFromEnvironment("TMPDIR");
    if (!fromEnvironment.empty() && posix::isFolder(fromEnvironment)) return fromEnvironment;
    return posix::isFolder("/tmp") ? "/tmp" : std::string();
}

std::string SystemPlatform::fullPathOf(const std::string& path) {
    if (path.empty() || path.front() == '/') return path;
    std::vector<char> folder(PATH_MAX + 1);
    if (::getcwd(folder.data(), folder.size()) == nullptr) return path;
    std::string full = folder.data();
    if (full.back() != '/') full.push_back('/');
    return full + path;
}

std::string SystemPlatform::desktopFolder() {
    std::string home = posix::homeFolder();
    const std::string config = posix::configHome();
    if (!config.empty()) {
        if (const auto contents = posix::readSmallFile(config + "/user-dirs.dirs")) {
            // A configured folder that has gone away is no place to put output.
            const auto desktop = posix::desktopFromUserDirs(*contents, home);
            if (desktop && posix::isFolder(*desktop)) return *desktop;
        }
    }
    if (home.empty()) return {};
    if (posix::isFolder(home + "/Desktop")) return home + "/Desktop";
    return home;
}

std::string SystemPlatform::installedShareFolder() {
    const std::string program = programFilePath();
    if (program.empty()) return {};
    const std::string prefix = parentOf(parentOf(program));
    if (prefix.empty()) return {};
    const std::string share = (prefix == "/" ? std::string() : prefix) + "/share/zarn";
    return posix::isFolder(share) ? share : std::string();
}

}  // namespace zarn
