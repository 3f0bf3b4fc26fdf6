#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/terminal.h"
#include "platform/win32/windows_headers.h"

namespace zarn {

namespace {

// The standard handles of a Windows program. One started from a console window has
// none unless they were redirected; what was redirected still gets the text.
class Win32Terminal final : public Terminal {
public:
    bool errorIsTerminal() override { return isConsole(STD_ERROR_HANDLE); }

    // Both must be consoles; redirecting either one is enough for a no.
    bool canAsk() override { return isConsole(STD_INPUT_HANDLE) && isConsole(STD_ERROR_HANDLE); }

    void writeOutput(std::string_view text) override { (void)write(STD_OUTPUT_HANDLE, text); }
    void writeError(std::string_view text) override { (void)write(STD_ERROR_HANDLE, text); }
    // The handle takes the bytes as they are: WriteFile knows no text mode. A reader that
    // went away (ERROR_BROKEN_PIPE, ERROR_NO_DATA), a full disk under a redirected file,
    // or no standard output at all is a failure to say, not a file sent.
    bool writeOutputBytes(std::string_view bytes) override {
        const DWORD error = write(STD_OUTPUT_HANDLE, bytes);
        if (error == ERROR_SUCCESS) return true;
        noteSystemError(static_cast<int>(error));
        return false;
    }

    std::optional<std::string> readLine() override {
        HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
        if (input == nullptr || input == INVALID_HANDLE_VALUE) return std::nullopt;
        std::string line;
        char c = 0;
        DWORD got = 0;
        bool any = false;
        // Read one byte at a time so that nothing after the newline is consumed and the next call
        // starts on the next line.
        while (ReadFile(input, &c, 1, &got, nullptr) && got == 1) {
            any = true;
            if (c == '\n') break;
            line += c;
        }
        // End of input before any byte gives nullopt, while a bare newline gives an empty string.
        if (!any) return std::nullopt;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }

private:
    static bool isConsole(DWORD which) {
        HANDLE handle = GetStdHandle(which);
        DWORD mode = 0;
        // GetConsoleMode fails on files and pipes, which tells a redirected handle from a console.
        return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
               GetConsoleMode(handle, &mode) != FALSE;
    }

    // Every byte of text, in pieces a DWORD can count: 0 when they all got through, else
    // the system's error. A text line that cannot be shown leaves the error noted for the
    // failure it reports as it was.
    static DWORD write(DWORD which, std::string_view text) {
        HANDLE handle = GetStdHandle(which);
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
        while (!text.empty()) {
            const auto piece = static_cast<DWORD>(std::min(text.size(), kLargestWrite));
            DWORD put = 0;
            if (!WriteFile(handle, text.data(), piece, &put, nullptr)) return GetLastError();
            // A pipe that takes nothing and says no error would be waited on for ever.
            if (put == 0) return ERROR_WRITE_FAULT;
            text.remove_prefix(put);
        }
        return ERROR_SUCCESS;
    }

    // Well below 4 GiB, and a size every kind of handle takes in one call.
    static constexpr std::size_t kLargestWrite = std::size_t{1} << 24;
};

}  // namespace

std::unique_ptr<Terminal> makeSystemTerminal() {
    return std::make_unique<Win32Terminal>();
}

}  // namespace zarn
