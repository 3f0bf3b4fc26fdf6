#pragma once

#include <cstdint>
#include <vector>

#include "platform/notices.h"
#include "platform/win32/windows_headers.h"

namespace zarn::win32 {

// Control ids of the notice window.
inline constexpr int kNoticeLine1 = 850;
inline constexpr int kNoticeLine2 = 851;
inline constexpr int kNoticeLine3 = 852;
inline constexpr int kNoticeLine4 = 853;
inline constexpr int kNoticeTextView = 1014;
inline constexpr int kNoticeDivider = 600;
inline constexpr const char* kNoticeCaption = "Zarn 1.5";

// Each notice is a modal dialog built from a template in memory: four centred lines, or
// a scrolling text view, and the buttons "Continue" (1) and "Cancel" (2).
class Win32Notices final : public Notices {
public:
    void run(NoticeState& state, Window* owner) override;
};

// The dialog template of a notice, ready for DialogBoxIndirectParam.
[[nodiscard]] std::vector<WORD> noticeTemplate();

// Line ends as an edit control shows them: every lone "\n" becomes "\r\n".
[[nodiscard]] std::string withWindowsLineEnds(const std::string& text);

}  // namespace zarn::win32
