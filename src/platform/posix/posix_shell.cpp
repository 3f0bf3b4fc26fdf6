#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/posix/file_association.h"
#include "platform/posix/posix_platform_state.h"
#include "platform/posix/xdg_folders.h"

namespace zarn {

namespace {

void* reapChild(void* parameter) {
    const std::unique_ptr<pid_t> owned(static_cast<pid_t*>(parameter));
    const pid_t child = *owned;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return nullptr;
}

// Waits for the child on a thread of its own, so that the caller never blocks on it
// and it leaves no zombie behind. Without a thread it stays unreaped until we exit.
void reapLater(pid_t child) {
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) return;
    pthread_t thread{};
    auto owned = std::make_unique<pid_t>(child);
    if (::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
        ::pthread_create(&thread, &attributes, &reapChild, owned.get()) == 0) {
        (void)owned.release();
    }
    ::pthread_attr_destroy(&attributes);
}

// The folders whose contents do not last, with links resolved, since the program's own
// path comes resolved from the system.
std::vector<std::string> temporaryFolders() {
    std::vector<std::string> folders;
    auto add = [&folders](const std::string& folder) {
        if (folder.empty()) return;
        char resolved[PATH_MAX];
        folders.push_back(posix::withoutTrailingSeparators(
            ::realpath(folder.c_str(), resolved) != nullptr ? std::string(resolved) : folder));
    };
    add(posix::absoluteFolderFromEnvironment("TMPDIR"));
    for (const char* folder : {"/tmp", "/var/tmp", "/dev/shm"})
        add(folder);
    return folders;
}

}  // namespace

// Written only where the user's own data lives, each file whole or not at all, and
// without running any tool: the desktop entry and the MIME package take effect when
// the desktop next refreshes its caches; the default in mimeapps.list at once.
void SystemPlatform::registerFileAssociation(const std::string& programFolder) {
    const auto exists = [this](const std::string& path) { return fileExists(path); };
    if (posix::placeOfProgram(programFolder, temporaryFolders(), exists) !=
        posix::ProgramPlace::Lasting)
        return;
    const std::string data = posix::dataHome();
    if (data.empty()) return;
    std::string folder = programFolder;
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');

    auto writeIfChanged = [this](const std::string& place, const std::string& name,
                                 const std::string& text) {
        if (!posix::makeFolders(place, 0777)) return;
        const std::string path = place + "/" + name;
        // Unchanged files are left alone, so desktop caches see no needless change.
        if (posix::readSmallFile(path) == text) return;
        (void)replaceFileContents(
            path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    };
    const std::string applications = data + "/applications";
    writeIfChanged(applications, std::string(posix::kDesktopFileName),
                   posix::desktopEntryText(folder + "zarn"));
    writeIfChanged(data + "/mime/packages", "zarn.xml", posix::mimePackageText());

    const std::string mimeApps = applications + "/mimeapps.list";
    std::optional<std::string> current = posix::readSmallFile(mimeApps);
    // A list that is there but cannot be read is not overwritten blindly.
    if (!current && fileExists(mimeApps)) return;
    if (const auto merged = posix::withDefaultApplication(current.value_or(std::string()))) {
        writeIfChanged(applications, "mimeapps.list", *merged);
    }
}

void SystemPlatform::openDocument(const std::string& path) {
    if (path.empty()) return;
    // A relative name starting with "-" would read as an option, one with a ":" as a
    // web address; "./" keeps it a file name.
    std::string argument = path.front() == '/' ? path : "./" + path;
    char program[] = "xdg-open";
    char* arguments[] = {program, argument.data(), nullptr};

    posix_spawnattr_t attributes;
    if (::posix_spawnattr_init(&attributes) != 0) return;
    sigset_t none;
    sigset_t restored;
    sigemptyset(&none);
    sigemptyset(&restored);
    sigaddset(&restored, SIGPIPE);
    sigaddset(&restored, SIGCHLD);
    // The helper starts with the signal handling of a fresh process, not ours.
    (void)::posix_spawnattr_setsigmask(&attributes, &none);
    (void)::posix_spawnattr_setsigdefault(&attributes, &restored);
    (void)::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    const int status = ::posix_spawnp(&child, program, nullptr, &attributes, arguments, environ);
    ::posix_spawnattr_destroy(&attributes);
    if (status == 0) reapLater(child);
}

}  // namespace zarn
