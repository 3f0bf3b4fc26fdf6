#include "ui/notice_dialog.h"

#include "text/legacy_text.h"
#include "ui/notice_table.h"

namespace zarn::ui {

namespace {

bool continuesCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

std::string shortenedInTheMiddle(std::string_view text, std::size_t characters) {
    std::size_t count = 0;
    for (const char byte : text) {
        if (!continuesCharacter(byte)) ++count;
    }
    constexpr std::string_view kGap = "...";
    if (count <= characters || characters <= kGap.size() + 2) return std::string(text);
    const std::size_t kept = characters - kGap.size();
    const std::size_t headCharacters = kept / 3;
    const std::size_t tailCharacters = kept - headCharacters;
    // Byte positions after the first headCharacters and before the last tailCharacters.
    std::size_t head = 0;
    for (std::size_t seen = 0; head < text.size(); ++head) {
        if (!continuesCharacter(text[head]) && seen++ == headCharacters) break;
    }
    std::size_t tail = text.size();
    for (std::size_t seen = 0; tail > 0 && seen < tailCharacters;) {
        --tail;
        if (!continuesCharacter(text[tail])) ++seen;
    }
    return std::string(text.substr(0, head)) + std::string(kGap) + std::string(text.substr(tail));
}

namespace {

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text) {
        if (!continuesCharacter(byte)) ++count;
    }
    return count;
}

// The first `characters` characters of the text, never half of one.
std::string_view leadingCharacters(std::string_view text, std::size_t characters) {
    std::size_t end = 0;
    for (std::size_t seen = 0; end < text.size(); ++end) {
        if (!continuesCharacter(text[end]) && seen++ == characters) break;
    }
    return text.substr(0, end);
}

// A text for one line of the notice. The file names in them may hold line ends and other
// control characters, which would break a line in two and let a name pass for a line of
// the notice's own: they show as '?', as on the terminal. So do the line and paragraph
// separators U+2028 and U+2029, at which the GTK labels' layout breaks a line too.
std::string oneLine(std::string_view text) {
    std::string line = textWithoutControls(text, false);
    if (!isValidUtf8(line)) return line;
    for (const std::string_view separator : {"\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        for (std::size_t at = line.find(separator); at != std::string::npos;
             at = line.find(separator, at + 1)) {
            line.replace(at, separator.size(), "?");
        }
    }
    return line;
}

}  // namespace

std::string shortenedKeepingName(std::string_view text, std::size_t characters) {
    if (characterCount(text) <= characters) return std::string(text);
    // "path: reason" as the platform words a failure; the reason names no folder.
    std::size_t pathEnd = text.rfind(": ");
    if (pathEnd == std::string_view::npos ||
        text.substr(pathEnd).find_first_of("/\\") != std::string_view::npos) {
        pathEnd = text.size();
    }
    const std::size_t separator = text.substr(0, pathEnd).find_last_of("/\\");
    if (separator == std::string_view::npos || separator == 0)
        return shortenedInTheMiddle(text, characters);
    // The folder gives way: its beginning stays, then the file's name and the reason.
    constexpr std::string_view kGap = "...";
    const std::string_view tail = text.substr(separator);
    const std::size_t tailCharacters = characterCount(tail);
    const std::size_t room =
        characters > tailCharacters + kGap.size() ? characters - tailCharacters - kGap.size() : 0;
    return std::string(leadingCharacters(text.substr(0, separator), room)) + std::string(kGap) +
           std::string(tail);
}

void NoticeDialog::onInit(DialogWindow& dialog) {
    state_.answer = NoticeAnswer::NoAnswer;
    dialog.setTopmost(true);
    if (state_.mode == NoticeMode::Confirm) {
        dialog.showItem(kNoticeCancel, true);
    } else if (state_.mode == NoticeMode::TextView) {
        for (int id : {kNoticeLine1, kNoticeLine2, kNoticeLine3, kNoticeLine4}) {
            dialog.showItem(id, false);
        }
        dialog.showItem(kNoticeTextView, true);
    }
    dialog.setItemText(kNoticeLine1, oneLine(state_.line1));
    dialog.setItemText(kNoticeLine2, oneLine(state_.line2));
    dialog.setItemText(kNoticeLine3, oneLine(state_.line3));
    // A failure's reason is the notice's last line; no notice that has one uses line 4.
    // A long path gives up part of its folder, so that the file's own name and the
    // reason stay in view.
    dialog.setItemText(
        kNoticeLine4,
        shortenedKeepingName(oneLine(state_.line4.empty() ? state_.reason : state_.line4),
                             kNoticeLineCharacters));
    dialog.setItemText(kNoticeTextView, state_.line1);
    if (state_.autoCloseSeconds > 0) {
        dialog.startTimer(kNoticeAutoCloseTimer, state_.autoCloseSeconds * 1000u);
    }
    if (state_.giveUpWhen != nullptr)
        dialog.startTimer(kNoticeGiveUpTimer, kNoticeGiveUpMilliseconds);
    // The dialog manager puts the focus on the first tab stop, which in TextView is the
    // text view; the button should have it so that Enter answers at once.
    dialog.startTimer(kNoticeFocusTimer, kNoticeFocusDelayMilliseconds);
}

void NoticeDialog::onCommand(DialogWindow& dialog, int id) {
    if (ended_) return;
    if (id == kNoticeContinue) {
        state_.answer = NoticeAnswer::Continue;
    } else if (id == kNoticeCancel) {
        state_.answer = NoticeAnswer::Cancel;
    } else {
        return;
    }
    close(dialog);
}

void NoticeDialog::onTimer(DialogWindow& dialog, int timerId) {
    if (ended_) return;
    if (timerId == kNoticeFocusTimer) {
        dialog.stopTimer(kNoticeFocusTimer);
        dialog.focusItem(kNoticeContinue);
    } else if (timerId == kNoticeAutoCloseTimer) {
        dialog.stopTimer(kNoticeAutoCloseTimer);
        close(dialog);
    } else if (timerId == kNoticeGiveUpTimer && state_.giveUpWhen != nullptr &&
               state_.giveUpWhen->load()) {
        state_.answer = NoticeAnswer::Cancel;
        close(dialog);
    }
}

void NoticeDialog::close(DialogWindow& dialog) {
    dialog.stopTimer(kNoticeAutoCloseTimer);
    dialog.stopTimer(kNoticeFocusTimer);
    dialog.stopTimer(kNoticeGiveUpTimer);
    state_.reset();
    ended_ = true;
    dialog.endDialog();
}

void DialogNotices::runOwned(NoticeState& state, Window* owner) {
    NoticeDialog dialog(state);
    dialogs_.runModal(noticeDialogTable(), dialog, owner);
    // A renderer that lost its dialog (it could not be created) leaves the notice
    // unanswered; the state must still be back at its defaults for the next caller.
    if (!dialog.ended()) {
        state.answer = NoticeAnswer::Cancel;
        state.reset();
    }
}

}  // namespace zarn::ui
