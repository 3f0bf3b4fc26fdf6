/*
 * Names the notice dialog's controls for the code that fills and answers it.
 */
#pragma once

#include "ui/control_table.h"

namespace zarn::ui {

// Control ids of the notice dialog.
inline constexpr int kNoticeLine1 = 850;
inline constexpr int kNoticeLine2 = 851;
inline constexpr int kNoticeLine3 = 852;
inline constexpr int kNoticeLine4 = 853;
// Ids need to be unique only within one dialog: kEncryptBox in the main window is 1014 too.
inline constexpr int kNoticeTextView = 1014;
inline constexpr int kNoticeContinue = 1;
inline constexpr int kNoticeCancel = 2;
inline constexpr int kNoticeDivider = 600;

inline constexpr int kNoticeTemplateId = 1005;

[[nodiscard]] const DialogTable& noticeDialogTable();

}  // namespace zarn::ui
