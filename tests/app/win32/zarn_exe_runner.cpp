/*
 * Runs a copy of the built program in a test's own folder and collects its exit code and output.
 * The constructor puts the copy and an empty temporary folder in place; start launches it with the
 * caller's handles, and waitForExit ends the run and closes the process handles. A process from
 * start must therefore go to waitForExit once, as run does.
 */
#include "win32/zarn_exe_runner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace zarn::testing {

// Under Wine the build machine's root is drive Z:.
std::string builtProgram(const char* buildPath) {
    std::string path = buildPath;
    // "/build/Zarn.exe" becomes "Z:\build\Zarn.exe"; a path that starts with a drive letter only
    // has its slashes turned.
    if (!path.empty() && path.front() == '/') path = "Z:" + path;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

ZarnExe::ZarnExe(const TempFolder& folder)
    : program_(folder.file("Zarn.exe")), temporary_(folder.file("tmp")) {
    const std::string built = builtProgram(ZARN_PROGRAM_PATH);
    EXPECT_TRUE(CopyFileA(built.c_str(), program_.c_str(), FALSE))
        << built << ": " << GetLastError();
    std::filesystem::create_directory(temporary_);
}

std::optional<PROCESS_INFORMATION> ZarnExe::start(const ZarnExeStart& how) const {
    // The test's folders hold no blank: the program's path needs no quotes, and the
    // whole command line goes to a launcher as one quoted argument.
    std::string command = program_ + " " + how.arguments;
    if (!how.launcher.empty()) command = how.launcher + " \"" + command + "\"";
    // The child's environment: this one's, with the temporary folder the test's own.
    const std::string block = "TMP=" + temporary_ + '\0' + "TEMP=" + temporary_ + '\0';
    // An environment block is a row of NAME=value entries, each ended by a null, with one more
    // null after the last.
    std::vector<char> environment(block.begin(), block.end());
    if (char* inherited = GetEnvironmentStringsA()) {
        for (const char* entry = inherited; *entry != '\0'; entry += std::strlen(entry) + 1) {
            const std::string text(entry);
            // The test's own TMP and TEMP are already in the block, so the inherited ones are
            // dropped to leave one of each.
            if (text.rfind("TMP=", 0) == 0 || text.rfind("TEMP=", 0) == 0) continue;
            environment.insert(environment.end(), text.begin(), text.end() + 1);
        }
        FreeEnvironmentStringsA(inherited);
    }
    environment.push_back('\0');

    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    // With this flag the child gets exactly the three handles below; a null output means it starts
    // with no standard output.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = how.output;
    startup.hStdError = how.error;
    PROCESS_INFORMATION process{};
    // The TRUE lets the child inherit handles, without which the output and error handles would
    // mean nothing to it.
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, how.creationFlags,
                        environment.data(), nullptr, &startup, &process)) {
        ADD_FAILURE() << command << ": CreateProcess failed with " << GetLastError();
        return std::nullopt;
    }
    return process;
}

// Gives 4294967295 both when the program did not start and when it gave no exit code in time.
DWORD ZarnExe::run(const std::string& arguments) const {
    const std::optional<PROCESS_INFORMATION> process = start(ZarnExeStart{arguments});
    if (!process) return ~DWORD{0};
    return waitForExit(*process).value_or(~DWORD{0});
}

// Takes over both handles and closes them on every path. A process still running at the limit is
// killed and waited for, and the result is empty, not the 1 it was killed with.
std::optional<DWORD> waitForExit(PROCESS_INFORMATION process, DWORD limitMilliseconds) {
    CloseHandle(process.hThread);
    std::optional<DWORD> code;
    if (WaitForSingleObject(process.hProcess, limitMilliseconds) == WAIT_OBJECT_0) {
        DWORD exit = 0;
        if (GetExitCodeProcess(process.hProcess, &exit)) code = exit;
    } else {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    CloseHandle(process.hProcess);
    return code;
}

// Gives null on failure instead of INVALID_HANDLE_VALUE, so callers test for null alone. The
// caller closes its own handle once the child has started.
HANDLE inheritableFile(const std::string& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE file = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

// Line ends stay as readBytes gives them, so a caller comparing text has to deal with '\r' itself.
std::string fileText(const std::string& path) {
    const std::vector<std::uint8_t> bytes = readBytes(path);
    return {bytes.begin(), bytes.end()};
}

}  // namespace zarn::testing
