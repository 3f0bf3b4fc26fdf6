#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/notices.h"
#include "ui/dialog_window.h"
#include "ui/window_notices.h"

namespace zarn::ui {

inline constexpr int kNoticeAutoCloseTimer = 1;
inline constexpr int kNoticeFocusTimer = 2;
// How often a job's question looks whether the job was asked to stop.
inline constexpr int kNoticeGiveUpTimer = 3;
inline constexpr unsigned kNoticeGiveUpMilliseconds = 200;
inline constexpr unsigned kNoticeFocusDelayMilliseconds = 100;
// Characters the last line's field shows whole, of the widest kind a path has.
inline constexpr std::size_t kNoticeLineCharacters = 40;

// The text as it fits in `characters` UTF-8 characters: whole when it does, else its
// beginning and its end joined by "...", the end (a path's file name) the longer part.
[[nodiscard]] std::string shortenedInTheMiddle(std::string_view text, std::size_t characters);
// A path, or a failure's "path: reason", as it fits in `characters` characters: the
// folder is cut after its beginning ("..."), the file's name and the reason stay whole
// (longer than asked when they alone are). A text without a folder is cut in its middle.
[[nodiscard]] std::string shortenedKeepingName(std::string_view text, std::size_t characters);

// The logic of the one dialog through which every message and question passes. It shows
// the state's lines in the state's mode, records how it closed in state.answer and puts
// every other field of the state back to its default as it closes.
class NoticeDialog final : public DialogHandler {
public:
    explicit NoticeDialog(NoticeState& state) : state_(state) {}

    void onInit(DialogWindow& dialog) override;
    void onCommand(DialogWindow& dialog, int id) override;
    void onTimer(DialogWindow& dialog, int timerId) override;

    [[nodiscard]] bool ended() const { return ended_; }

private:
    void close(DialogWindow& dialog);

    NoticeState& state_;
    bool ended_ = false;
};

// Notices shown through a renderer's modal dialogs.
class DialogNotices final : public WindowNotices {
public:
    explicit DialogNotices(ModalDialogs& dialogs) : dialogs_(dialogs) {}
    void runOwned(NoticeState& state, Window* owner) override;

private:
    ModalDialogs& dialogs_;
};

}  // namespace zarn::ui
