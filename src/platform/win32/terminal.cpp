/*
 * Talks to the process's standard streams through their Windows handles, fetched again on each
 * call, so nothing is kept between calls. A stream counts as a terminal if it has a console mode,
 * which a file or pipe lacks. Writing gives up silently on failure; reading gathers one line.
 */
#include "platform/terminal.h"

#include <windows.h>

namespace zarn {

namespace {

bool isConsole(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

void writeAll(DWORD which, std::string_view text) {
    HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    while (!text.empty()) {
        DWORD put = 0;
        // A text of 100000 bytes goes as 65536 and then 34464.
        const auto piece = static_cast<DWORD>(text.size() > 65536 ? 65536 : text.size());
        // Stopping on zero bytes written keeps the loop from spinning forever.
        if (WriteFile(handle, text.data(), piece, &put, nullptr) == 0 || put == 0) return;
        text.remove_prefix(put);
    }
}

// A program built for the window subsystem has no console unless it was given one;
// then nothing is a terminal and no question is asked here.
class Win32Terminal final : public Terminal {
public:
    bool errorIsTerminal() override { return isConsole(STD_ERROR_HANDLE); }
    bool canAsk() override { return isConsole(STD_INPUT_HANDLE) && isConsole(STD_ERROR_HANDLE); }
    void writeOutput(std::string_view text) override { writeAll(STD_OUTPUT_HANDLE, text); }
    void writeError(std::string_view text) override { writeAll(STD_ERROR_HANDLE, text); }

    std::optional<std::string> readLine() override {
        HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return std::nullopt;
        std::string line;
        for (;;) {
            char c = 0;
            DWORD got = 0;
            // Single bytes, so nothing after the line break is taken from the next call.
            if (ReadFile(handle, &c, 1, &got, nullptr) == 0 || got == 0) {
                // A last line without a break is still returned; nullopt differs from the empty
                // string of a blank line.
                if (line.empty()) return std::nullopt;
                return line;
            }
            if (c == '\n') {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return line;
            }
            line.push_back(c);
        }
    }
};

}  // namespace

std::unique_ptr<Terminal> makeSystemTerminal() {
    return std::make_unique<Win32Terminal>();
}

}  // namespace zarn
