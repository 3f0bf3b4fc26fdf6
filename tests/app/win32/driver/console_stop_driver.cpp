// A console program that starts a command in a console of its own and, once a file
// shows that the command is mid-way, sends that console a stop key, as a user at the
// console would press it:
//   console_stop_driver c|break FILE COMMAND-LINE
// "break" starts the command as a process group of its own and sends Ctrl-Break to that
// group; "c" sends Ctrl-C to the whole console, which this program ignores. The command
// gets this program's standard error; on standard output this program says what
// happened: "exit N" (the command's exit code), "ended-early N" (it ended before the
// file showed), "refused N" (the system refused the key with error N) or "failed ...".

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

BOOL WINAPI ignoreStop(DWORD /*request*/) {
    return TRUE;
}

int say(const char* what, unsigned long value) {
    std::printf("%s %lu\n", what, value);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return say("failed usage", 0) + 2;
    const bool breakKey = std::strcmp(argv[1], "break") == 0;
    const char* file = argv[2];
    std::string command = argv[3];
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);

    // A console of this program's own, whatever it was started with: the keys go to the
    // command and to nothing else of the machine.
    FreeConsole();
    if (!AllocConsole()) return say("failed AllocConsole", GetLastError());
    SetConsoleCtrlHandler(&ignoreStop, TRUE);

    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = error;
    PROCESS_INFORMATION process{};
    const DWORD flags = breakKey ? CREATE_NEW_PROCESS_GROUP : 0;
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                        &startup, &process)) {
        return say("failed CreateProcess", GetLastError());
    }
    CloseHandle(process.hThread);

    bool seen = false;
    for (int waited = 0; waited < 120'000 && !seen; waited += 5) {
        seen = GetFileAttributesA(file) != INVALID_FILE_ATTRIBUTES;
        if (!seen && WaitForSingleObject(process.hProcess, 5) == WAIT_OBJECT_0) break;
    }
    DWORD code = 0;
    if (!seen) {
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0 &&
            GetExitCodeProcess(process.hProcess, &code)) {
            return say("ended-early", code);
        }
        TerminateProcess(process.hProcess, 1);
        return say("failed the file never showed", 0);
    }
    const BOOL sent = breakKey ? GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process.dwProcessId)
                               : GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    if (!sent) {
        const DWORD refused = GetLastError();
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
        return say("refused", refused);
    }
    if (WaitForSingleObject(process.hProcess, 120'000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        return say("failed the command did not end", 0);
    }
    GetExitCodeProcess(process.hProcess, &code);
    return say("exit", code);
}
