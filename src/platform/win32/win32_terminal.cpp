/*
 * Serves the program's terminal through the standard handles of the process. Handles are looked up
 * anew on each call, so the object holds no state, and a missing handle makes reads return nothing
 * and writes do nothing.
 */
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

    void writeOutput(std::string_view text) override { write(STD_OUTPUT_HANDLE, text); }
    void writeError(std::string_view text) override { write(STD_ERROR_HANDLE, text); }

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

    static void write(DWORD which, std::string_view text) {
        HANDLE handle = GetStdHandle(which);
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
        while (!text.empty()) {
            DWORD put = 0;
            if (!WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &put, nullptr) ||
                put == 0) {
                return;
            }
            // WriteFile may take only part of the text, so the loop goes on with the rest.
            text.remove_prefix(put);
        }
    }
};

}  // namespace

std::unique_ptr<Terminal> makeSystemTerminal() {
    return std::make_unique<Win32Terminal>();
}

}  // namespace zarn
