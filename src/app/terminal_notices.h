#pragma once

#include <string>

#include "app/terminal_screen.h"
#include "engine/notices.h"

namespace zarn {

// Notices of a program without a window: each prints its lines to standard error. A
// question is asked on the terminal; with no terminal it is answered Cancel at once. A
// notice that would close itself after a while does not wait at all.
class TerminalNotices final : public Notices {
public:
    explicit TerminalNotices(TerminalScreen& screen) : screen_(screen) {}

    void run(NoticeState& state) override;
    // Errors and refusals reach standard error whether or not the job runs quietly.
    void report(NoticeState& state) override;

private:
    TerminalScreen& screen_;
};

// The lines of a notice as they are printed: the first after the program's name, the
// others below it, empty lines left out. A text view prints its text as it stands.
[[nodiscard]] std::string noticeText(const NoticeState& state);

}  // namespace zarn
