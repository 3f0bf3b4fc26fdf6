/*
 * Lays out the one dialog used for messages, questions and long text. A single table serves every
 * mode: the text view and the Cancel button start hidden, and NoticeDialog::onInit shows whichever
 * the mode needs.
 */
#include "ui/notice_table.h"

#include <array>

#include "ui/main_window_table.h"

namespace zarn::ui {

namespace {

using K = ControlKind;

// Borderless, read-only and centred: the lines read as text, yet a long line can still be
// scrolled sideways instead of wrapping.
constexpr std::uint32_t kLineStyle =
    kStyleReadOnly | kStyleCentred | kStyleNoBorder | kStyleAutoScroll;

// The text view runs from 5 to 50 vertically and the four lines from 8 to 48, so they share the
// same space. That is why onInit hides the lines in TextView mode.
constexpr std::array<Control, 10> kControls{{
    {kNoticeLine1, K::Edit, "", 34, 8, 156, 12, kLineStyle},
    {kNoticeLine2, K::Edit, "", 34, 16, 156, 12, kLineStyle},
    {kNoticeLine3, K::Edit, "", 34, 28, 156, 12, kLineStyle},
    {kNoticeLine4, K::Edit, "", 34, 36, 156, 12, kLineStyle},
    {kNoticeTextView, K::Edit, "", 35, 5, 153, 45,
     kStyleReadOnly | kStyleMultiLine | kStyleBorder | kStyleVScroll | kStyleTabStop, true, false},
    {kNoticeContinue, K::DefaultPushButton, "Continue", 85, 52, 50, 14, kStyleTabStop},
    {kNoticeCancel, K::PushButton, "Cancel", 138, 52, 50, 14, kStyleTabStop, true, false},
    {kNoticeDivider, K::BlackRectangle, "", 30, 5, 1, 65},
    {kNoId, K::Icon, "", 5, 10, 21, 20, kStyleNone, true, true, kProgramIcon},
    {kNoId, K::Icon, "", 5, 40, 21, 20, kStyleNone, true, true, kHourglassIcon},
}};

// Identified by a number with an empty name, where the main dialog has a name and 0.
constexpr DialogTable kNoticeDialog{
    "",
    kNoticeTemplateId,
    "Zarn 1.5",
    "",
    "MS Sans Serif",
    8,
    190,
    72,
    kDialogModalFrame | kDialogSystemModal | kDialogCentred,
    kControls,
};

}  // namespace

const DialogTable& noticeDialogTable() {
    return kNoticeDialog;
}

}  // namespace zarn::ui
