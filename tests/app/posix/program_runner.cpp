/*
 * Starts programs as child processes for tests and collects what they print and how they end. One
 * path runs a child to its end with its output going to temporary files; the other keeps it on a
 * pseudo-terminal, whose master side the test reads into shown_ and writes to. Both build their
 * argument and environment blocks with the same helpers, so a child gets just the variables passed
 * in. On a terminal, waiting and typing come while the child lives; finish then reaps it and
 * clears pid_.
 */
#include "posix/program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace zarn::testing {

namespace {

// Owns the strings behind a char* array for posix_spawn. The pointers lead into texts, so they are
// built in get(), once the list is complete and in its final place; changing or moving texts
// afterwards can leave them dangling.
struct Strings {
    std::vector<std::string> texts;
    std::vector<char*> pointers;
    char** get() {
        pointers.clear();
        for (auto& t : texts)
            pointers.push_back(t.data());
        pointers.push_back(nullptr);
        return pointers.data();
    }
};

Strings argumentList(const std::string& program, const std::vector<std::string>& arguments) {
    Strings list;
    list.texts.push_back(program);
    list.texts.insert(list.texts.end(), arguments.begin(), arguments.end());
    return list;
}

Strings environmentList(const std::map<std::string, std::string>& environment) {
    Strings list;
    for (const auto& [name, value] : environment)
        list.texts.push_back(name + "=" + value);
    return list;
}

std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An exit with 2 gives 2, while a death by signal gives -1. A test that expects 143 therefore
// needs the program to catch SIGTERM and exit with 128 + 15 itself.
int exitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProgramHome::ProgramHome(const std::filesystem::path& root)
    : home(root / "home"),
      configHome(root / "config"),
      dataHome(root / "data"),
      runtimeDir(root / "run"),
      tempDir(root / "tmp"),
      desktop(root / "home" / "Desktop") {
    for (const auto& folder : {home, configHome, dataHome, runtimeDir, tempDir, desktop}) {
        std::filesystem::create_directories(folder);
    }
    std::filesystem::permissions(runtimeDir, std::filesystem::perms::owner_all);
}

std::map<std::string, std::string> ProgramHome::environment() const {
    return {
        {"HOME", home.string()},
        {"XDG_CONFIG_HOME", configHome.string()},
        {"XDG_DATA_HOME", dataHome.string()},
        {"XDG_RUNTIME_DIR", runtimeDir.string()},
        {"TMPDIR", tempDir.string()},
        {"PATH", "/usr/bin:/bin"},
        {"LANG", "C.UTF-8"},
    };
}

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment,
                      const std::filesystem::path& folder) {
    // mkstemp writes the chosen name over the X's, so these are writable arrays, and the same
    // names serve to read and unlink the files below.
    char outName[] = "/tmp/zarn-run-out-XXXXXX";
    char errName[] = "/tmp/zarn-run-err-XXXXXX";
    const int outFd = ::mkstemp(outName);
    const int errFd = ::mkstemp(errName);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Files rather than pipes take the output: a child that prints a lot cannot block on a full
    // pipe while this process just waits for it.
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

    Strings argv = argumentList(program, arguments);
    Strings envp = environmentList(environment);
    pid_t pid = -1;
    ProgramRun run;
    // posix_spawn returns an error number, not -1. When it fails, exitCode keeps its initial -1.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.get(), envp.get()) == 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        run.exitCode = exitCodeOf(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(outFd);
    ::close(errFd);
    run.output = readWhole(outName);
    run.error = readWhole(errName);
    ::unlink(outName);
    ::unlink(errName);
    return run;
}

TerminalRun::TerminalRun(const std::string& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment,
                         const std::filesystem::path& folder) {
    // O_NOCTTY keeps this terminal from becoming the controlling terminal of the test process.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const char* slaveName = ::ptsname(master_);
    if (slaveName == nullptr) return;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opened for reading and writing because the two dup2 actions below make this one descriptor
    // the output and error as well.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, slaveName, O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, master_);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    Strings argv = argumentList(program, arguments);
    Strings envp = environmentList(environment);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.get(), envp.get()) == 0) {
        pid_ = pid;
    }
    posix_spawn_file_actions_destroy(&actions);
}

TerminalRun::~TerminalRun() {
    // Must come before the close: finish still drains master_ while it waits.
    if (pid_ > 0) (void)finish(std::chrono::milliseconds(2000));
    if (master_ >= 0) ::close(master_);
}

// Does at most one read of up to 4096 bytes. On a timeout, an error or a hang-up shown_ stays
// unchanged, which finish uses to tell that nothing is left.
void TerminalRun::readAvailable(int timeoutMilliseconds) {
    pollfd ready{master_, POLLIN, 0};
    if (::poll(&ready, 1, timeoutMilliseconds) <= 0) return;
    char buffer[4096];
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got > 0) shown_.append(buffer, static_cast<std::size_t>(got));
}

bool TerminalRun::waitFor(const std::string& text, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // Searches everything shown so far, so text split over two reads is found, and text that
    // appeared earlier succeeds at once, even with a zero limit.
    while (shown_.find(text) == std::string::npos) {
        if (master_ < 0 || std::chrono::steady_clock::now() >= end) return false;
        readAvailable(50);
    }
    return true;
}

// All of the line reaches the terminal, or the test fails here: a line typed only in part
// would leave the program waiting and the test failing later for no visible reason.
void TerminalRun::type(const std::string& line) {
    const std::string typed = line + "\n";
    std::size_t done = 0;
    while (done < typed.size()) {
        const ssize_t put = ::write(master_, typed.data() + done, typed.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            ADD_FAILURE() << "could not type \"" << line
                          << "\" into the program's terminal: " << std::strerror(errno);
            return;
        }
        done += static_cast<std::size_t>(put);
    }
}

void TerminalRun::sendSignal(int signalNumber) {
    // With pid_ at -1, kill would signal every process the user may signal, hence the check.
    if (pid_ > 0) ::kill(pid_, signalNumber);
}

int TerminalRun::finish(std::chrono::milliseconds limit) {
    if (pid_ <= 0) return -1;
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        // WNOHANG returns 0 while the child runs, which lets the loop alternate between checking
        // for its end and draining its output.
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) break;
        if (std::chrono::steady_clock::now() >= end) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
            return -1;
        }
        // Keep draining the terminal, so that the program never blocks writing to it.
        if (master_ >= 0) readAvailable(20);
    }
    // The child is reaped and its id may be reused, so pid_ is cleared; a second finish returns
    // -1.
    pid_ = -1;
    // Output written just before the exit can still wait in the terminal. With 10000 bytes left,
    // at least three passes add text, and the first that adds none ends the loop.
    while (master_ >= 0) {
        const std::size_t before = shown_.size();
        readAvailable(0);
        if (shown_.size() == before) break;
    }
    return exitCodeOf(status);
}

// home is built from temp, which works because the class declares temp first.
ProgramCopyTest::ProgramCopyTest() : home(temp.path()) {
    std::filesystem::create_directories(temp.path() / "bin");
    std::filesystem::create_directories(work());
    std::filesystem::copy_file(ZARN_PROGRAM_PATH, program());
    // The core library goes with it, into the private library folder where the program
    // looks for it.
    const std::filesystem::path core(ZARN_CORE_LIBRARY_PATH);
    // Normalising is purely textual and resolves any ".." in the folder setting: "bin/../lib"
    // would become "lib".
    const std::filesystem::path folder =
        (temp.path() / "bin" / ZARN_CORE_LIBRARY_FOLDER).lexically_normal();
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(core, folder / core.filename());
}

}  // namespace zarn::testing
