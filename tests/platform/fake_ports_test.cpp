#include "support/fake_ports.h"
#include "ui/shared_controls.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace zarn::testing {
namespace {

// Gives these fields values that differ from the ones expected after a run, so that the reset of
// the state can be seen.
NoticeState confirmState() {
    NoticeState state;
    state.line1 = "File Read Error";
    state.line2 = "Is Removable Media Ready?";
    state.mode = NoticeMode::Confirm;
    state.autoCloseSeconds = 7;
    return state;
}

TEST(ScriptedNotices, AnswersFromTheQueueThenTheDefault) {
    ScriptedNotices notices;
    // Answers are taken in queue order. The third run finds the queue empty and gets the default,
    // Continue, until another default is set.
    notices.queueAnswers({NoticeAnswer::Cancel, NoticeAnswer::NoAnswer});
    std::vector<NoticeAnswer> answers;
    for (int i = 0; i < 3; ++i) {
        NoticeState state = confirmState();
        notices.run(state);
        answers.push_back(state.answer);
    }
    EXPECT_EQ(answers, (std::vector<NoticeAnswer>{NoticeAnswer::Cancel, NoticeAnswer::NoAnswer,
                                                  NoticeAnswer::Continue}));
    EXPECT_EQ(notices.answersLeft(), 0u);

    notices.setDefaultAnswer(NoticeAnswer::Cancel);
    NoticeState state;
    notices.run(state);
    EXPECT_EQ(state.answer, NoticeAnswer::Cancel);
}

TEST(ScriptedNotices, RecordsWhatWasShownAndResetsTheStateLikeTheDialog) {
    ScriptedNotices notices;
    FakeWindow owner;
    NoticeState state = confirmState();
    notices.runOwned(state, &owner);

    ASSERT_EQ(notices.count(), 1u);
    // The record must hold the values as they were shown, because the caller's state has been
    // reset by now and keeps only the answer.
    const ShownNotice shown = notices.last();
    EXPECT_EQ(shown.line1, "File Read Error");
    EXPECT_EQ(shown.line2, "Is Removable Media Ready?");
    EXPECT_EQ(shown.mode, NoticeMode::Confirm);
    EXPECT_EQ(shown.autoCloseSeconds, 7u);
    EXPECT_TRUE(shown.hadOwner);
    EXPECT_EQ(shown.owner, &owner);
    EXPECT_EQ(shown.answer, NoticeAnswer::Continue);

    EXPECT_EQ(state.answer, NoticeAnswer::Continue);
    EXPECT_TRUE(state.line1.empty());
    EXPECT_TRUE(state.line2.empty());
    EXPECT_EQ(state.mode, NoticeMode::Plain);
    EXPECT_EQ(state.autoCloseSeconds, 0u);

    NoticeState batch;
    notices.run(batch);
    EXPECT_FALSE(notices.last().hadOwner);
}

TEST(ScriptedNotices, HookRunsBeforeTheAnswerReachesTheCaller) {
    ScriptedNotices notices;
    std::string seen;
    // The hook is called within run, so the captured text is already filled in when run returns.
    notices.setOnShow([&](const ShownNotice& notice) { seen = notice.line1; });
    NoticeState state = confirmState();
    notices.run(state);
    EXPECT_EQ(seen, "File Read Error");
}

TEST(FakeWindow, UnwrittenControlsReadAsEmpty) {
    const FakeWindow window;
    EXPECT_EQ(window.itemText(kFileField), "");
    EXPECT_FALSE(window.isItemChecked(kChecksumField));
    EXPECT_EQ(window.selectedListItem(1), -1);
    EXPECT_EQ(window.position(1), 0u);
    EXPECT_TRUE(window.isEnabled(1));
    // Tells a control that was never enabled or disabled from one that was: isEnabled answers true
    // for both an untouched and an enabled control, while this has no value for the untouched one.
    EXPECT_FALSE(window.enabledState(1).has_value());
    EXPECT_TRUE(window.isVisible(1));
    EXPECT_FALSE(window.range(1).has_value());
}

TEST(FakeWindow, KeepsEveryControlStateById) {
    FakeWindow window;
    window.setItemText(kSizeField, "512");
    window.enableItem(kCountField, false);
    window.showItem(kCountField, false);
    window.checkItem(kChecksumField, true);
    const std::array<std::string_view, 3> entries{"a", "b", "c"};
    window.fillList(7, entries);
    window.selectListItem(7, 2);
    window.setRange(8, 1, 100);
    window.setPosition(8, 40);
    window.setTooltip(9, "tip");
    window.setTopmost(true);
    window.startTimer(1, 500);
    window.startTimer(2, 1000);
    window.stopTimer(2);

    EXPECT_EQ(window.itemText(kSizeField), "512");
    EXPECT_FALSE(window.isEnabled(kCountField));
    EXPECT_FALSE(window.isVisible(kCountField));
    EXPECT_TRUE(window.isItemChecked(kChecksumField));
    EXPECT_EQ(window.listEntries(7), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(window.selectedListItem(7), 2);
    EXPECT_EQ(window.range(8), (std::pair<std::uint32_t, std::uint32_t>{1, 100}));
    EXPECT_EQ(window.position(8), 40u);
    EXPECT_EQ(window.tooltip(9), "tip");
    EXPECT_TRUE(window.isTopmost());
    EXPECT_EQ(window.runningTimers(), (std::map<int, unsigned>{{1, 500}}));

    // Three entries have the indexes 0 to 2, so selecting 3 clears the selection instead of
    // keeping the old one. Filling the list again also clears it, even with the same entries.
    window.selectListItem(7, 3);
    EXPECT_EQ(window.selectedListItem(7), -1);
    window.selectListItem(7, 1);
    window.fillList(7, entries);
    EXPECT_EQ(window.selectedListItem(7), -1);

    window.hide();
    EXPECT_FALSE(window.isShown());
    // Destroying the window also ends timer 1, which was still running.
    window.destroy();
    EXPECT_TRUE(window.isDestroyed());
    EXPECT_TRUE(window.runningTimers().empty());
}

TEST(FakeWindow, RecordsCaptionAndTextHistoriesInOrder) {
    FakeWindow window;
    window.setCaption("Zarn 1.5");
    window.setCaption("1 of 3");
    window.setCaption("Zarn 1.5");
    window.setItemText(kCountField, "3");
    // Setting the same text again adds a second history entry, so redundant updates can be
    // counted.
    window.setItemText(kCountField, "3");
    EXPECT_EQ(window.caption(), "Zarn 1.5");
    EXPECT_EQ(window.captionHistory(),
              (std::vector<std::string>{"Zarn 1.5", "1 of 3", "Zarn 1.5"}));
    EXPECT_EQ(window.textHistory(kCountField), (std::vector<std::string>{"3", "3"}));
}

TEST(FakeWindow, TextHandlerRunsOnEverySetAndMayWriteOtherFields) {
    FakeWindow window;
    window.onTextSet(kSizeField, [&](std::string_view text) {
        // The handler calls setItemText while another setItemText is in progress, so the window
        // has to allow that re-entry. A size of "100" gives a count of "10", any other size "1".
        window.setItemText(kCountField, text == "100" ? "10" : "1");
    });
    window.setItemText(kSizeField, "100");
    EXPECT_EQ(window.itemText(kCountField), "10");
    window.setItemText(kSizeField, "5");
    EXPECT_EQ(window.itemText(kCountField), "1");

    // An empty function removes the handler, so the count stays "1" although "100" would have made
    // it "10".
    window.onTextSet(kSizeField, {});
    window.setItemText(kSizeField, "100");
    EXPECT_EQ(window.itemText(kCountField), "1");
}

TEST(FakeWindow, WindowWithGivenControlsIgnoresTheOthers) {
    FakeWindow wizardPage({kFileField});
    wizardPage.setItemText(kFileField, "a.bin");
    // Writes to controls outside the given list are dropped without an error and leave no history.
    wizardPage.setItemText(kCountField, "4");
    wizardPage.checkItem(kChecksumField, true);
    EXPECT_TRUE(wizardPage.hasControl(kFileField));
    EXPECT_FALSE(wizardPage.hasControl(kCountField));
    EXPECT_EQ(wizardPage.itemText(kFileField), "a.bin");
    EXPECT_EQ(wizardPage.itemText(kCountField), "");
    EXPECT_FALSE(wizardPage.isItemChecked(kChecksumField));
    EXPECT_TRUE(wizardPage.textHistory(kCountField).empty());
}

TEST(FakeWindow, CaptionsFromAnotherThreadAreKept) {
    FakeWindow window;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            window.setCaption(std::to_string(i));
    });
    // Reads overlap with the worker's writes, so the window must guard its caption. The values
    // read are ignored because their timing is open; only after the join are the count and the
    // last caption fixed.
    for (int i = 0; i < 100; ++i)
        (void)window.caption();
    worker.join();
    EXPECT_EQ(window.captionHistory().size(), 100u);
    EXPECT_EQ(window.caption(), "99");
}

}  // namespace
}  // namespace zarn::testing
