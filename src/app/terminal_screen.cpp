/*
 * Keeps messages, questions and the progress line from running into each other on standard error.
 * progressWidth_ holds the length of the progress line now shown, zero for none, and is read and
 * changed only under mutex_. Messages and questions first blank that line out through clearLocked;
 * the next showProgressLine draws it again below them.
 */
#include "app/terminal_screen.h"

#include <optional>

#include "text/legacy_text.h"
#include "text/text_routines.h"

namespace zarn {

namespace {

constexpr std::string_view kAnswerPrompt = "      Continue or Cancel? [continue/cancel] ";
constexpr std::string_view kAnswerForAllPrompt =
    "      Continue or Cancel? (all: Continue for all further files of this job) "
    "[continue/cancel/all] ";

struct TypedAnswer {
    NoticeAnswer answer;
    bool forAll;
};

// Blanks around the word and its case do not matter: " Yes\r" is Continue. An empty line or an
// unknown word gives nullopt, which makes ask prompt again; so does "all" where it was not
// offered.
std::optional<TypedAnswer> answerFrom(std::string_view typed, bool offersForAll) {
    const std::size_t begin = typed.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return std::nullopt;
    const std::size_t end = typed.find_last_not_of(" \t\r") + 1;
    const std::string word = lowerCaseAscii(typed.substr(begin, end - begin));
    if (word == "continue" || word == "y" || word == "yes") {
        return TypedAnswer{NoticeAnswer::Continue, false};
    }
    if (word == "cancel" || word == "n" || word == "no") {
        return TypedAnswer{NoticeAnswer::Cancel, false};
    }
    if (offersForAll && (word == "all" || word == "a")) {
        return TypedAnswer{NoticeAnswer::Continue, true};
    }
    return std::nullopt;
}

}  // namespace

std::string printableText(std::string_view text, bool keepLineEnds) {
    return textWithoutControls(text, keepLineEnds);
}

// The text must be a single line, since "\r" returns only to the start of the current row. Width
// is counted in bytes: after 30 bytes, a text of 24 gets 6 blanks.
void TerminalScreen::showProgressLine(std::string_view text) {
    const std::lock_guard lock(mutex_);
    if (!terminal_.errorIsTerminal()) return;
    std::string line = "\r";
    line += text;
    // Blanks over what is left of a longer previous line.
    if (text.size() < progressWidth_) line.append(progressWidth_ - text.size(), ' ');
    terminal_.writeError(line);
    progressWidth_ = text.size();
}

void TerminalScreen::clearProgressLine() {
    const std::lock_guard lock(mutex_);
    clearLocked();
}

void TerminalScreen::endProgressLine() {
    const std::lock_guard lock(mutex_);
    // Also covers output that is no terminal, where showProgressLine leaves the width at zero.
    if (progressWidth_ == 0) return;
    terminal_.writeError("\n");
    progressWidth_ = 0;
}

// The caller must hold mutex_; it is not recursive, so locking it again here would hang.
void TerminalScreen::clearLocked() {
    if (progressWidth_ == 0) return;
    // Appended rather than added: GCC 12 takes "\r" + blanks for an overlapping copy.
    std::string blank(1, '\r');
    blank.append(progressWidth_, ' ').append(1, '\r');
    terminal_.writeError(blank);
    progressWidth_ = 0;
}

void TerminalScreen::printMessage(std::string_view text) {
    const std::lock_guard lock(mutex_);
    clearLocked();
    std::string out(text);
    if (out.empty() || out.back() != '\n') out.push_back('\n');
    terminal_.writeError(out);
}

NoticeAnswer TerminalScreen::ask(std::string_view question, bool offersForAll, bool* forAll) {
    // Set before anything can return, so both ways to Cancel without an answer leave it false.
    if (forAll != nullptr) *forAll = false;
    // The lock is held until the answer is in, so no progress line is drawn over the
    // question while the user reads it.
    const std::lock_guard lock(mutex_);
    clearLocked();
    std::string out(question);
    if (out.empty() || out.back() != '\n') out.push_back('\n');
    if (!terminal_.canAsk()) {
        terminal_.writeError(out + "      (no terminal to answer on: Cancel)\n");
        return NoticeAnswer::Cancel;
    }
    terminal_.writeError(out);
    for (;;) {
        terminal_.writeError(offersForAll ? kAnswerForAllPrompt : kAnswerPrompt);
        const std::optional<std::string> typed = terminal_.readLine();
        // End of input: the line end closes the prompt's row, which no typed Enter has done.
        if (!typed) {
            terminal_.writeError("\n");
            return NoticeAnswer::Cancel;
        }
        if (const auto answer = answerFrom(*typed, offersForAll)) {
            if (forAll != nullptr) *forAll = answer->forAll;
            return answer->answer;
        }
    }
}

}  // namespace zarn
