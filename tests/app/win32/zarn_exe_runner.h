#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/win32/windows_headers.h"
#include "support/temp_folder.h"

namespace zarn::testing {

// The standard handles and the process group a copy of Zarn.exe starts with. A null
// handle gives the program no such stream.
struct ZarnExeStart {
    explicit ZarnExeStart(std::string options, HANDLE outputHandle = nullptr,
                          HANDLE errorHandle = nullptr)
        : arguments(std::move(options)), output(outputHandle), error(errorHandle) {}

    std::string arguments;
    HANDLE output = nullptr;
    HANDLE error = nullptr;
    DWORD creationFlags = 0;
    // A program that runs Zarn.exe for the test, given its options and then the whole
    // command line of Zarn.exe as its last argument; empty to start Zarn.exe itself.
    std::string launcher;
};

// A program of the build, named by its path on the build machine, as Windows sees it.
[[nodiscard]] std::string builtProgram(const char* buildPath);

// Zarn.exe copied into a test's own folder, so that what it writes beside itself (its
// settings) stays there, with its temporary folder pointed into the test's folder too.
class ZarnExe {
public:
    explicit ZarnExe(const TempFolder& folder);

    // The copy's temporary folder (TMP and TEMP), empty after a job that cleaned up.
    [[nodiscard]] const std::string& temporaryFolder() const { return temporary_; }

    // Starts the program; the handles are inherited, nothing else is. Empty when the
    // system could not start it.
    [[nodiscard]] std::optional<PROCESS_INFORMATION> start(const ZarnExeStart& how) const;
    // Runs the program to its end with no standard streams: its exit code.
    [[nodiscard]] DWORD run(const std::string& arguments) const;

private:
    std::string program_;
    std::string temporary_;
};

// Waits for a started program's end and closes its handles: its exit code, or empty when
// it did not end within the limit (it is then ended).
[[nodiscard]] std::optional<DWORD> waitForExit(PROCESS_INFORMATION process,
                                               DWORD limitMilliseconds = 120'000);

// An inheritable handle on a new file (written) or an existing one (read only).
[[nodiscard]] HANDLE inheritableFile(const std::string& path, DWORD access, DWORD disposition);

// A file's whole text, as the test sees it.
[[nodiscard]] std::string fileText(const std::string& path);

}  // namespace zarn::testing
