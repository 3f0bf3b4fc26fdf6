#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace zarn::testing {

// A home of its own for a run of the real program: every folder the program may use
// lies inside `root`, so a test never touches the real home folder.
struct ProgramHome {
    explicit ProgramHome(const std::filesystem::path& root);

    // HOME, the three XDG folders, TMPDIR and PATH, as the program sees them.
    [[nodiscard]] std::map<std::string, std::string> environment() const;

    std::filesystem::path home;
    std::filesystem::path configHome;
    std::filesystem::path dataHome;
    std::filesystem::path runtimeDir;
    std::filesystem::path tempDir;
    std::filesystem::path desktop;
};

struct ProgramRun {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string output;
    std::string error;
};

// Runs program with the arguments (not counting the program name) in folder, its
// standard input empty, and waits for it to end.
[[nodiscard]] ProgramRun runProgram(const std::string& program,
                                    const std::vector<std::string>& arguments,
                                    const std::map<std::string, std::string>& environment,
                                    const std::filesystem::path& folder);

// A run of the program on a terminal of its own (a pseudo-terminal as standard input,
// output and error), for what it does only when a user is there to see and answer.
class TerminalRun {
public:
    TerminalRun(const std::string& program, const std::vector<std::string>& arguments,
                const std::map<std::string, std::string>& environment,
                const std::filesystem::path& folder);
    ~TerminalRun();
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    // Reads what the program shows until it contains text or the time is up; true when
    // found. Everything read so far stays in shown().
    bool waitFor(const std::string& text, std::chrono::milliseconds limit);
    // Types a line, as the user would.
    void type(const std::string& line);
    // Sends the program a signal, as Ctrl-C at its terminal or a kill would.
    void sendSignal(int signalNumber);
    // Waits for the program to end (killing it after the limit) and gives its exit code.
    int finish(std::chrono::milliseconds limit);

    [[nodiscard]] const std::string& shown() const { return shown_; }
    // The running program's process id; -1 when it could not be started.
    [[nodiscard]] int pid() const { return pid_; }

private:
    void readAvailable(int timeoutMilliseconds);

    int master_ = -1;
    int pid_ = -1;
    std::string shown_;
};

// A copy of the program in bin/ of a folder of the test, with a home of its own and a
// work folder to run it in, so that files beside it belong to the test and the build
// folder stays as it is.
class ProgramCopyTest : public ::testing::Test {
protected:
    ProgramCopyTest();

    [[nodiscard]] std::filesystem::path work() const { return temp.path() / "work"; }
    [[nodiscard]] std::string program() const { return (temp.path() / "bin" / "zarn").string(); }

    TempFolder temp;
    ProgramHome home;
};

}  // namespace zarn::testing
