#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zarn {

// The text streams of a program started from a shell: its standard output and error,
// and the user at the terminal when there is one.
class Terminal {
public:
    virtual ~Terminal() = default;

    // Whether standard error shows on a terminal, so that a line can be redrawn in place.
    [[nodiscard]] virtual bool errorIsTerminal() = 0;
    // Whether a question can be put to a user: standard input and standard error are
    // both a terminal. A program run from a script or a pipe is never asked anything.
    [[nodiscard]] virtual bool canAsk() = 0;
    virtual void writeOutput(std::string_view text) = 0;
    // Writes bytes (a file's, not text) to standard output; false, with the system's error
    // noted, when they cannot all be written (a reader that went away). A terminal that
    // cannot tell says true.
    [[nodiscard]] virtual bool writeOutputBytes(std::string_view bytes) {
        writeOutput(bytes);
        return true;
    }
    virtual void writeError(std::string_view text) = 0;
    // One line typed by the user, without its line end; nothing at the end of input.
    [[nodiscard]] virtual std::optional<std::string> readLine() = 0;
};

// The terminal of this process.
[[nodiscard]] std::unique_ptr<Terminal> makeSystemTerminal();

}  // namespace zarn
