/*
 * Checks the notice dialog by what it shows and how it ends: text shortened or made printable for
 * its lines, the controls of each mode, the timers, and the answer left behind. A test fills a
 * NoticeState, queues a response or a responder on HeadlessDialogs and then calls runOwned, which
 * returns once the notice has closed. A scripted answer therefore has to be queued before that
 * call. The answer is read from the same state afterwards, but closing clears the state's lines,
 * so texts and visibility are read from the record in dialogs.last().
 */
#include "ui/notice_dialog.h"

#include <gtest/gtest.h>

#include <atomic>

#include "ui/headless/headless_dialogs.h"
#include "ui/main_window_table.h"
#include "ui/notice_table.h"

namespace zarn::ui {
namespace {

using headless::HeadlessDialogs;
using headless::HeadlessWindow;
using headless::NoticeResponse;

class NoticeDialogTest : public ::testing::Test {
protected:
    // Shows one notice without an owner and returns the answer it ended with. The mode, the time
    // and the first two lines are set anew on each call because closing clears them. line3, line4
    // and an earlier answer stay as the test left them, which the tests of clearing rely on.
    NoticeAnswer raise(NoticeMode mode, std::uint32_t autoClose, NoticeResponse response) {
        state.mode = mode;
        state.autoCloseSeconds = autoClose;
        state.line1 = "one";
        state.line2 = "two";
        dialogs.queueNoticeResponse(response);
        notices.runOwned(state, nullptr);
        return state.answer;
    }

    HeadlessDialogs dialogs;
    // Built from dialogs, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    DialogNotices notices{dialogs};
    NoticeState state;
};

// The overwrite question's path and a failure's reason keep both ends in view: the
// folder it starts in and the file's own name.
TEST(NoticeLines, ALongLineIsShortenedInItsMiddle) {
    // 17 characters are within the 40 allowed, so the text comes back unchanged.
    EXPECT_EQ(shortenedInTheMiddle("C:\\short\\path.txt", 40), "C:\\short\\path.txt");
    const std::string longPath =
        "C:\\Users\\someone\\Documents\\Projects\\Archive\\film\\film0004.zrn";
    const std::string shown = shortenedInTheMiddle(longPath, 40);
    // The dots take 3 of the 40 places; of the other 37, 12 go to the start and 25 to the end,
    // which is enough here for the whole file name and two folders.
    EXPECT_EQ(shown, "C:\\Users\\som...Archive\\film\\film0004.zrn");
    EXPECT_EQ(shown.size(), 40u);
    // Characters, not bytes: a Greek name is never cut inside a letter.
    const std::string greek =
        "/x/" + std::string(30, 'a') + "\xCE\xB1\xCE\xB2\xCE\xB3" + std::string(30, 'b') + ".zrn";
    // The limit counts characters: this text has 70 in 73 bytes, since each of the three Greek
    // letters takes two bytes.
    const std::string cut = shortenedInTheMiddle(greek, 20);
    EXPECT_EQ(cut.substr(cut.size() - 4), ".zrn");
    EXPECT_EQ(cut.substr(0, 3), "/x/");
}

// The last line gives up the folder's middle first: the file's name and the system's
// reason stay whole.
TEST(NoticeLines, APathGivesUpItsFolderAndKeepsTheNameAndTheReason) {
    // Every row is cut to 40 characters. The first has exactly 40 and stays as it is. In the
    // second, the slash, name and reason already fill 40, so the folder shrinks to the dots and
    // the result runs to 43: keeping the name and the reason outranks the limit. In the third, 24
    // characters of folder, 3 dots and 13 for the separator and name make 40 again.
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"/x/film0004.zrn: No space left on device", "/x/film0004.zrn: No space left on device"},
        {"/home/user/projects/output/film0004.zrn: No such file or directory",
         ".../film0004.zrn: No such file or directory"},
        {"C:\\Users\\someone\\Documents\\Projects\\Archive\\film0004.zrn",
         "C:\\Users\\someone\\Documen...\\film0004.zrn"},
        // Name and reason longer than the line: they stay whole all the same.
        {"/folder/" + std::string(40, 'n') + ".zrn: Permission denied",
         ".../" + std::string(40, 'n') + ".zrn: Permission denied"},
        // Without a folder the text is cut in its middle.
        {std::string(50, 'a'), shortenedInTheMiddle(std::string(50, 'a'), 40)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortenedKeepingName(c.text, 40), c.shown) << c.text;
    }
    // Characters, not bytes: a Greek folder is never cut inside a letter.
    const std::string greek = "/" + std::string(20, 'a') + "\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4" +
                              std::string(20, 'b') + "/f.zrn";
    // Of the 25 characters the slash and name take 6 and the dots 3, which leaves 16 for the start
    // of the folder.
    const std::string cut = shortenedKeepingName(greek, 25);
    EXPECT_TRUE(cut.ends_with(".../f.zrn")) << cut;
}

// The caller leaves line4 empty: the reason has a field of its own, and the dialog puts it on the
// fourth line.
TEST_F(NoticeDialogTest, AFailuresReasonIsItsLastLine) {
    state.line2 = "File Write Error. The disk might be full.";
    state.reason = "/x/film0004.zrn: No space left on device";
    dialogs.queueNoticeResponse(NoticeResponse::PressEnter);
    notices.runOwned(state, nullptr);
    EXPECT_EQ(dialogs.last().text(kNoticeLine4), "/x/film0004.zrn: No space left on device");
}

// A file's name may hold line ends and other control characters: on the notice's lines
// each shows as '?', so that no name breaks its line in two and passes for a line of the
// notice's own, whichever line it is on. The text view of a description or a report
// keeps its lines.
TEST_F(NoticeDialogTest, ControlCharactersInANameShowAsQuestionMarksOnItsLine) {
    const struct {
        const char* name;
        // Some literals are split after an escape such as \x85 because a hex escape takes in every
        // hex digit that follows, and the "b" of the name would become part of it.
        std::string path;
        std::string shown;
    } cases[] = {
        {"a line end", "/x/a.zrn\nFinished", "/x/a.zrn?Finished"},
        {"CR LF", "/x/a\r\nb.zrn", "/x/a??b.zrn"},
        {"an escape sequence", "/x/\x1b[2Jb.zrn", "/x/?[2Jb.zrn"},
        {"a tab", "/x/a\tb.zrn", "/x/a?b.zrn"},
        {"C1 next line, in UTF-8",
         "/x/a\xC2\x85"
         "b.zrn",
         "/x/a?b.zrn"},
        {"DEL",
         "/x/a\x7F"
         "b.zrn",
         "/x/a?b.zrn"},
        {"a line separator",
         "/x/a\xE2\x80\xA8"
         "b.zrn",
         "/x/a?b.zrn"},
        {"a paragraph separator",
         "/x/a\xE2\x80\xA9"
         "b.zrn",
         "/x/a?b.zrn"},
        {"any other character of three bytes, kept",
         "/x/a\xE2\x80\xA6"
         "b.zrn",
         "/x/a\xE2\x80\xA6"
         "b.zrn"},
    };
    // One '?' replaces one character, not one byte: CR LF gives two, while the next line of two
    // bytes and the line separator of three give one each. The last row differs from the two
    // separators only in its third byte, so a replacement that went by the first two bytes would
    // fail it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fourth line can be filled from line4 or from reason, so both ways are tried with the
        // same name.
        for (const bool asReason : {false, true}) {
            // A new state keeps the rounds independent: nothing stays of the last answer, or of
            // which of reason and line4 was filled.
            state = NoticeState{};
            state.mode = NoticeMode::Confirm;
            state.line1 = c.path;
            state.line2 = c.path;
            state.line3 = c.path;
            if (asReason) {
                state.reason = c.path + ": gone";
            } else {
                state.line4 = c.path;
            }
            dialogs.queueNoticeResponse(NoticeResponse::PressEnter);
            notices.runOwned(state, nullptr);
            for (const int line : {kNoticeLine1, kNoticeLine2, kNoticeLine3}) {
                EXPECT_EQ(dialogs.last().text(line), c.shown) << line;
            }
            EXPECT_EQ(dialogs.last().text(kNoticeLine4), asReason ? c.shown + ": gone" : c.shown);
        }
    }
    // The same line1 field feeds the text view, where line ends belong to the text and must
    // survive.
    state = NoticeState{};
    state.mode = NoticeMode::TextView;
    state.line1 = "first line\nsecond line\n";
    dialogs.queueNoticeResponse(NoticeResponse::PressEnter);
    notices.runOwned(state, nullptr);
    EXPECT_EQ(dialogs.last().text(kNoticeTextView), "first line\nsecond line\n");
}

// One way of closing a notice and the answer it must leave. An autoClose of 0 sets no closing
// timer, so a row that waits for the timeout needs a time above 0.
struct AnswerCase {
    const char* name;
    NoticeMode mode;
    std::uint32_t autoClose;
    NoticeResponse response;
    NoticeAnswer expected;
};

class NoticeAnswers : public NoticeDialogTest, public ::testing::WithParamInterface<AnswerCase> {};

// The answer starts as Continue, so the timeout row, which expects NoAnswer, passes only if the
// old answer is cleared when the notice opens.
TEST_P(NoticeAnswers, EndWithTheAnswerOfHowTheyClosed) {
    const AnswerCase& c = GetParam();
    state.answer = NoticeAnswer::Continue;  // left from an earlier notice
    EXPECT_EQ(raise(c.mode, c.autoClose, c.response), c.expected);
    EXPECT_EQ(dialogs.unansweredCount(), 0u);
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoticeAnswers,
    ::testing::Values(AnswerCase{"PlainContinue", NoticeMode::Plain, 0,
                                 NoticeResponse::ClickContinue, NoticeAnswer::Continue},
                      AnswerCase{"PlainEnter", NoticeMode::Plain, 0, NoticeResponse::PressEnter,
                                 NoticeAnswer::Continue},
                      // Escape cancels although a plain notice shows no Cancel button.
                      AnswerCase{"PlainEscape", NoticeMode::Plain, 0, NoticeResponse::PressEscape,
                                 NoticeAnswer::Cancel},
                      AnswerCase{"ConfirmCancel", NoticeMode::Confirm, 0,
                                 NoticeResponse::ClickCancel, NoticeAnswer::Cancel},
                      AnswerCase{"ConfirmEnter", NoticeMode::Confirm, 0, NoticeResponse::PressEnter,
                                 NoticeAnswer::Continue},
                      AnswerCase{"TextViewEnter", NoticeMode::TextView, 0,
                                 NoticeResponse::PressEnter, NoticeAnswer::Continue},
                      AnswerCase{"TextViewEscape", NoticeMode::TextView, 0,
                                 NoticeResponse::PressEscape, NoticeAnswer::Cancel},
                      AnswerCase{"LeftAloneUntilItClosesItself", NoticeMode::Plain, 10,
                                 NoticeResponse::WaitForTimeout, NoticeAnswer::NoAnswer},
                      AnswerCase{"AnsweredBeforeItsTimeRunsOut", NoticeMode::Confirm, 10,
                                 NoticeResponse::ClickCancel, NoticeAnswer::Cancel}),
    [](const auto& info) { return std::string(info.param.name); });

// The controls a mode shows. One flag serves all four lines, as they are shown or hidden together.
struct LayoutCase {
    const char* name;
    NoticeMode mode;
    bool cancelShown;
    bool linesShown;
    bool viewShown;
};

class NoticeLayouts : public NoticeDialogTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(NoticeLayouts, ShowTheControlsOfTheirMode) {
    const LayoutCase& c = GetParam();
    // Escape closes the notice in every mode, even where no Cancel button is shown, so one
    // response serves all the rows.
    raise(c.mode, 0, NoticeResponse::PressEscape);
    const headless::ShownDialog shown = dialogs.last();
    EXPECT_EQ(shown.resourceId, kNoticeTemplateId);
    EXPECT_TRUE(shown.isVisible(kNoticeContinue));
    EXPECT_EQ(shown.isVisible(kNoticeCancel), c.cancelShown);
    for (int id : {kNoticeLine1, kNoticeLine2, kNoticeLine3, kNoticeLine4}) {
        EXPECT_EQ(shown.isVisible(id), c.linesShown) << id;
    }
    EXPECT_EQ(shown.isVisible(kNoticeTextView), c.viewShown);
    // The view holds the first line in every mode, seen or not.
    EXPECT_EQ(shown.text(kNoticeTextView), "one");
    // The lines are filled in the text view mode too, although they are hidden there.
    EXPECT_EQ(shown.text(kNoticeLine1), "one");
    EXPECT_EQ(shown.text(kNoticeLine2), "two");
    EXPECT_TRUE(shown.topmost);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, NoticeLayouts,
    ::testing::Values(LayoutCase{"Plain", NoticeMode::Plain, false, true, false},
                      LayoutCase{"Confirm", NoticeMode::Confirm, true, true, false},
                      LayoutCase{"TextView", NoticeMode::TextView, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// One state is reused from notice to notice, so whatever closing left in it would show up in the
// next one. Only the answer may stay, because the caller reads it after runOwned has returned.
TEST_F(NoticeDialogTest, ClosingResetsEverythingButTheAnswer) {
    state.line3 = "three";
    state.line4 = "four";
    raise(NoticeMode::Confirm, 7, NoticeResponse::ClickCancel);
    EXPECT_EQ(state.answer, NoticeAnswer::Cancel);
    EXPECT_EQ(state.mode, NoticeMode::Plain);
    EXPECT_EQ(state.autoCloseSeconds, 0u);
    EXPECT_TRUE(state.line1.empty() && state.line2.empty() && state.line3.empty() &&
                state.line4.empty());

    // The next caller sets only line 2 and sees the other lines empty.
    state.line2 = "Finished";
    dialogs.queueNoticeResponse(NoticeResponse::ClickContinue);
    notices.runOwned(state, nullptr);
    const headless::ShownDialog shown = dialogs.last();
    EXPECT_EQ(shown.text(kNoticeLine1), "");
    EXPECT_EQ(shown.text(kNoticeLine2), "Finished");
    EXPECT_EQ(shown.text(kNoticeLine3), "");
    EXPECT_EQ(shown.text(kNoticeLine4), "");
    // The first notice was a Confirm; without the reset of the mode this one would show Cancel as
    // well.
    EXPECT_FALSE(shown.isVisible(kNoticeCancel));
}

TEST_F(NoticeDialogTest, TimersAreTheAutoCloseTimeAndTheFocusDelay) {
    state.autoCloseSeconds = 10;
    notices.runOwned(state, nullptr);
    // The time is given in seconds and the timer in milliseconds, so 10 becomes 10000. The whole
    // map is compared, so a give-up timer set without a giveUpWhen would fail here too.
    EXPECT_EQ(dialogs.last().timers, (std::map<int, unsigned>{{kNoticeAutoCloseTimer, 10000u},
                                                              {kNoticeFocusTimer, 100u}}));
    // The first notice reset autoCloseSeconds to 0 when it closed, so the second sets the focus
    // timer alone.
    notices.runOwned(state, nullptr);
    EXPECT_EQ(dialogs.last().timers,
              (std::map<int, unsigned>{{kNoticeFocusTimer, kNoticeFocusDelayMilliseconds}}));
}

TEST_F(NoticeDialogTest, FocusTimerPutsTheFocusOnContinueOnce) {
    state.mode = NoticeMode::TextView;
    state.line1 = "A long description";
    dialogs.queueResponder([](HeadlessWindow& dialog) {
        dialog.focus(kNoticeTextView);
        ASSERT_TRUE(dialog.fireTimer(kNoticeFocusTimer));
        EXPECT_EQ(dialog.focusedItem(), kNoticeContinue);
        // The timer is stopped once it has fired; if it kept running, it would pull the focus back
        // to Continue while the user reads or selects text.
        EXPECT_FALSE(dialog.timerPeriod(kNoticeFocusTimer).has_value());
        // Enter now presses the focused button.
        dialog.pressEnter();
    });
    notices.runOwned(state, nullptr);
    EXPECT_EQ(state.answer, NoticeAnswer::Continue);
}

// A job's question looks now and then whether the job was asked to stop from outside,
// and then gives up as Cancel would; until then it waits for its answer.
TEST_F(NoticeDialogTest, AJobsQuestionGivesUpOnceTheJobIsAskedToStop) {
    // The notice holds only a pointer to this flag, so the flag has to outlive the call to
    // runOwned.
    std::atomic<bool> stop{false};
    state.mode = NoticeMode::Confirm;
    state.line2 = "Overwrite it?";
    state.giveUpWhen = &stop;
    dialogs.queueResponder([&](HeadlessWindow& dialog) {
        EXPECT_EQ(dialog.timerPeriod(kNoticeGiveUpTimer), kNoticeGiveUpMilliseconds);
        ASSERT_TRUE(dialog.fireTimer(kNoticeGiveUpTimer));
        // With the flag still false the timer changes nothing: there is no answer yet, and the
        // line has not been cleared as it would be by closing.
        EXPECT_EQ(state.answer, NoticeAnswer::NoAnswer);
        EXPECT_EQ(state.line2, "Overwrite it?");
        stop = true;
        ASSERT_TRUE(dialog.fireTimer(kNoticeGiveUpTimer));
    });
    notices.runOwned(state, nullptr);
    EXPECT_EQ(state.answer, NoticeAnswer::Cancel);
    // The pointer is dropped on closing, so a reused state does not keep pointing at a flag that
    // may be gone.
    EXPECT_EQ(state.giveUpWhen, nullptr);
}

TEST_F(NoticeDialogTest, NotificationsOfTheTextFieldsLeaveItOpen) {
    dialogs.queueResponder([](HeadlessWindow& dialog) {
        dialog.focus(kNoticeLine1);
        dialog.focus(kNoticeLine4);
        // The text fields send commands just as the buttons do, so the dialog must go by the
        // control's id and not end on whichever command arrives.
        EXPECT_GT(dialog.commandCount(kNoticeLine1), 2u);
        EXPECT_FALSE(dialog.dialogEnded());
        dialog.click(kNoticeContinue);
    });
    notices.runOwned(state, nullptr);
    EXPECT_EQ(state.answer, NoticeAnswer::Continue);
}

TEST_F(NoticeDialogTest, AutoCloseLeavesNoAnswerEvenAfterAnEarlierAnswer) {
    state.answer = NoticeAnswer::Cancel;
    state.line2 = "Finished";
    state.autoCloseSeconds = 10;
    // The responder runs inside runOwned, while the notice is open, so it sees the state between
    // opening and closing.
    dialogs.queueResponder([this](HeadlessWindow& dialog) {
        // Opening cleared the answer left from before.
        EXPECT_EQ(state.answer, NoticeAnswer::NoAnswer);
        dialog.fireTimer(kNoticeAutoCloseTimer);
    });
    notices.runOwned(state, nullptr);
    EXPECT_EQ(state.answer, NoticeAnswer::NoAnswer);
    EXPECT_TRUE(state.line2.empty());
}

TEST_F(NoticeDialogTest, DisablesItsOwnerWhileOpen) {
    HeadlessWindow owner(mainDialogTable());
    owner.show();
    dialogs.queueResponder([&owner](HeadlessWindow& dialog) {
        // A disabled owner refuses the key, so the window behind cannot be cancelled while the
        // notice waits for its answer.
        EXPECT_FALSE(owner.pressEscape());
        dialog.click(kNoticeContinue);
    });
    notices.runOwned(state, &owner);
    EXPECT_TRUE(dialogs.last().ownerDisabled);
    EXPECT_EQ(dialogs.last().owner, &owner);
    // The owner must be usable again once runOwned returns, or the window would stay blocked.
    EXPECT_FALSE(owner.isModalDisabled());
}

TEST_F(NoticeDialogTest, TableHoldsTheTemplate) {
    const DialogTable& table = noticeDialogTable();
    EXPECT_EQ(table.caption, "Zarn 1.5");
    EXPECT_EQ(table.width, 190);
    EXPECT_EQ(table.height, 72);
    EXPECT_EQ(table.style & kDialogSystemMenu, 0u);
    ASSERT_NE(table.find(kNoticeCancel), nullptr);
    // Cancel is hidden in the template, so Confirm is the mode that has to show it.
    EXPECT_FALSE(table.find(kNoticeCancel)->visible);
    EXPECT_EQ(table.find(kNoticeContinue)->kind, ControlKind::DefaultPushButton);
    // The lines sit in two overlapping pairs.
    EXPECT_EQ(table.find(kNoticeLine2)->y - table.find(kNoticeLine1)->y, 8);
    EXPECT_EQ(table.find(kNoticeLine3)->y - table.find(kNoticeLine2)->y, 12);
}

}  // namespace
}  // namespace zarn::ui
