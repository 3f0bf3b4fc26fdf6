#include "app/terminal_notices.h"

#include <algorithm>

namespace zarn {

namespace {

constexpr std::string_view kFirstLinePrefix = "zarn: ";
constexpr std::string_view kNextLinePrefix = "      ";

}  // namespace

std::string noticeText(const NoticeState& state) {
    if (state.mode == NoticeMode::TextView) {
        // A description comes from whoever made the set, and a report names what its
        // recovery files say: every line is indented, so that none can pass for a line
        // of the program's own.
        std::string text;
        const std::string printable = printableText(state.line1, true);
        for (std::size_t start = 0; start < printable.size();) {
            const std::size_t end = std::min(printable.find('\n', start), printable.size());
            text += kNextLinePrefix;
            text.append(printable, start, end - start);
            text += '\n';
            start = end + 1;
        }
        return text;
    }
    std::string text;
    for (const std::string* line : {&state.line1, &state.line2, &state.line3, &state.line4}) {
        if (line->empty()) continue;
        text += text.empty() ? kFirstLinePrefix : kNextLinePrefix;
        text += printableText(*line, false);
        text += '\n';
    }
    // The failed file and the system's reason on a line of their own, as command-line
    // tools print them.
    if (!state.reason.empty()) {
        text += kFirstLinePrefix;
        text += printableText(state.reason, false);
        text += '\n';
    }
    return text;
}

void TerminalNotices::run(NoticeState& state) {
    const std::string text = noticeText(state);
    NoticeAnswer answer = NoticeAnswer::Continue;
    bool forAll = false;
    if (state.mode == NoticeMode::Confirm) {
        answer = screen_.ask(text, state.offersForAll, &forAll);
    } else {
        if (!text.empty()) screen_.printMessage(text);
        // What closes itself in a window is simply printed here; nobody answered it.
        if (state.autoCloseSeconds > 0) answer = NoticeAnswer::NoAnswer;
    }
    state.answer = answer;
    state.answeredForAll = forAll;
    state.reset();
}

void TerminalNotices::report(NoticeState& state) {
    const std::string text = noticeText(state);
    if (!text.empty()) screen_.printMessage(text);
    state.answer = NoticeAnswer::NoAnswer;
    state.reset();
}

}  // namespace zarn
