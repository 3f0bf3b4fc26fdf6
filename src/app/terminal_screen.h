#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/notices.h"
#include "platform/terminal.h"

namespace zarn {

// Standard error as the batch run's screen: messages, questions and one progress line
// redrawn in place. Messages and questions come from the worker's thread while the main
// thread draws the progress, so every write goes through here, one at a time.
class TerminalScreen {
public:
    explicit TerminalScreen(Terminal& terminal) : terminal_(terminal) {}

    [[nodiscard]] bool errorIsTerminal() { return terminal_.errorIsTerminal(); }

    // Replaces the progress line. Does nothing when standard error is no terminal.
    void showProgressLine(std::string_view text);
    // Removes the progress line, if one is shown.
    void clearProgressLine();
    // Ends the progress line where it stands with a line end, if one is shown, so that it
    // stays as the job left it and whatever comes next starts on a line of its own. Every
    // end of a job (finished, failed, interrupted) calls it.
    void endProgressLine();
    // Writes a file's bytes to standard output; false, with the system's error noted, when
    // they do not all get there.
    [[nodiscard]] bool writeOutputBytes(std::string_view bytes) {
        return terminal_.writeOutputBytes(bytes);
    }
    // Prints a message of one or more lines, each line ended, below any progress line.
    void printMessage(std::string_view text);
    // Prints the question and reads Continue or Cancel from the user, or, where
    // offersForAll, also "all": Continue for all further files of this job (forAll set).
    // With nobody to ask, says so and answers Cancel at once, so that a script never
    // waits; the end of input is Cancel too.
    [[nodiscard]] NoticeAnswer ask(std::string_view question, bool offersForAll = false,
                                   bool* forAll = nullptr);

private:
    void clearLocked();

    std::mutex mutex_;
    Terminal& terminal_;
    std::size_t progressWidth_ = 0;
};

// A text as it may safely be printed on a terminal: control characters, which could
// move the cursor or change the terminal's settings, become '?'. Line ends stay when
// keepLineEnds is set.
[[nodiscard]] std::string printableText(std::string_view text, bool keepLineEnds);

}  // namespace zarn
