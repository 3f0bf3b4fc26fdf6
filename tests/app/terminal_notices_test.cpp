/*
 * Runs notices and questions through TerminalNotices over a fake terminal, and compares the exact
 * text on standard error, the answer and the number of lines read. Each test stacks the same three
 * objects, terminal, then screen, then notices, each built from the one before. The notice record
 * goes into run by reference and comes back changed: the answer is written to it and the fields
 * checked afterwards are back at their defaults. The tests at the end leave notices out and drive
 * the screen's progress line directly.
 */
#include "app/terminal_notices.h"

#include <gtest/gtest.h>

#include "app/terminal_screen.h"
#include "fake_terminal.h"

namespace zarn {
namespace {

using testing::FakeTerminal;

// With autoClose at 0 the notice ends as Continue; with a number of seconds it counts as
// self-closing and ends as NoAnswer.
NoticeState plain(std::string line2, std::uint32_t autoClose = 0) {
    NoticeState state;
    state.line2 = std::move(line2);
    state.autoCloseSeconds = autoClose;
    return state;
}

// line3 stays empty, so the printed block also shows that line4 follows line2 without a gap.
NoticeState overwriteQuestion() {
    NoticeState state;
    state.mode = NoticeMode::Confirm;
    state.line1 = "File already exists.";
    state.line2 = "Overwrite it?";
    state.line4 = "/out/x/repo0001.zrn";
    return state;
}

TEST(TerminalNotices, APlainNoticePrintsItsLinesAndResets) {
    FakeTerminal terminal(false, false);
    TerminalScreen screen(terminal);
    TerminalNotices notices(screen);
    NoticeState state = plain("Directory creation error");

    notices.run(state);

    // The "zarn: " prefix goes to the first line that has text, here line2, and not to line1 as
    // such.
    EXPECT_EQ(terminal.errorText(), "zarn: Directory creation error\n");
    EXPECT_EQ(state.answer, NoticeAnswer::Continue);
    // The record is emptied by the run, so the next notice built in it does not inherit old text.
    EXPECT_TRUE(state.line2.empty());
    EXPECT_EQ(state.mode, NoticeMode::Plain);
}

TEST(TerminalNotices, ASelfClosingNoticeDoesNotWait) {
    // Both flags are true, so a question could be asked here. That no line is read is then due to
    // the closing time and not to a missing terminal.
    FakeTerminal terminal(true, true);
    TerminalScreen screen(terminal);
    TerminalNotices notices(screen);
    NoticeState state = plain("Finished", 10);

    notices.run(state);

    EXPECT_EQ(terminal.errorText(), "zarn: Finished\n");
    EXPECT_EQ(state.answer, NoticeAnswer::NoAnswer);
    EXPECT_EQ(state.autoCloseSeconds, 0u);
    EXPECT_EQ(terminal.linesRead(), 0);
}

TEST(TerminalNotices, LinesAfterTheFirstAreIndentedAndEmptyOnesLeftOut) {
    FakeTerminal terminal(false, false);
    TerminalScreen screen(terminal);
    TerminalNotices notices(screen);
    NoticeState state;
    state.line1 = "first";
    state.line3 = "third";
    notices.run(state);
    // The indent is six spaces, the width of "zarn: ", and the empty line2 leaves no blank line.
    EXPECT_EQ(terminal.errorText(), "zarn: first\n      third\n");
}

TEST(TerminalNotices, AQuestionWithoutATerminalIsCancelledAtOnce) {
    FakeTerminal terminal(false, false);
    terminal.type("continue");  // never read
    TerminalScreen screen(terminal);
    TerminalNotices notices(screen);
    NoticeState state = overwriteQuestion();

    notices.run(state);

    // The line typed above would have given Continue, so Cancel shows that the answer did not come
    // from the input.
    EXPECT_EQ(state.answer, NoticeAnswer::Cancel);
    EXPECT_EQ(terminal.linesRead(), 0);
    EXPECT_NE(terminal.errorText().find("zarn: File already exists.\n      Overwrite it?\n"
                                        "      /out/x/repo0001.zrn\n"),
              std::string::npos);
    EXPECT_NE(terminal.errorText().find("no terminal"), std::string::npos);
}

// linesRead counts the lines actually delivered; meeting the end of input adds nothing, so a case
// with nothing typed expects 0.
struct AnswerCase {
    const char* name;
    std::vector<std::string> typed;
    NoticeAnswer expected;
    int linesRead;
};

// The instantiated cases run under the name "Cases/TerminalQuestion", which lets the plain TEST
// below share the suite name.
class TerminalQuestion : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(TerminalQuestion, ReadsContinueOrCancel) {
    FakeTerminal terminal(true, true);
    for (const auto& line : GetParam().typed)
        terminal.type(line);
    TerminalScreen screen(terminal);
    TerminalNotices notices(screen);
    NoticeState state = overwriteQuestion();

    notices.run(state);

    EXPECT_EQ(state.answer, GetParam().expected);
    EXPECT_EQ(terminal.linesRead(), GetParam().linesRead);
    EXPECT_TRUE(state.line1.empty());
}

// "AskedAgain" takes three lines: the empty one and "maybe" each lead to another read, and "yes"
// ends it. "c" could begin either word; with no line after it the question ends as Cancel. The
// names become part of the test names, so they may hold no spaces, unlike those in the tables
// further down.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalQuestion,
    ::testing::Values(AnswerCase{"Continue", {"continue"}, NoticeAnswer::Continue, 1},
                      AnswerCase{"CancelAnyCase", {"  Cancel "}, NoticeAnswer::Cancel, 1},
                      AnswerCase{"Yes", {"y"}, NoticeAnswer::Continue, 1},
                      AnswerCase{"No", {"no"}, NoticeAnswer::Cancel, 1},
                      // Nothing is taken for an answer that was not given.
                      AnswerCase{"AskedAgain", {"", "maybe", "yes"}, NoticeAnswer::Continue, 3},
                      AnswerCase{"EndOfInput", {}, NoticeAnswer::Cancel, 0},
                      AnswerCase{"EndAfterNonsense", {"c"}, NoticeAnswer::Cancel, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// In "not offered" the "a" is read but not accepted, so the question goes on to "no": two lines
// read, Cancel, and no answer for all.
TEST(TerminalQuestion, AllIsContinueForTheRestOfTheJobWhereTheQuestionOffersIt) {
    struct Case {
        const char* name;
        bool offersForAll;
        std::vector<std::string> typed;
        NoticeAnswer expected;
        bool forAll;
        int linesRead;
    } const cases[] = {
        {"a", true, {"a"}, NoticeAnswer::Continue, true, 1},
        {"All", true, {" All "}, NoticeAnswer::Continue, true, 1},
        {"continue", true, {"continue"}, NoticeAnswer::Continue, false, 1},
        {"end of input", true, {}, NoticeAnswer::Cancel, false, 0},
        // A question that does not offer it does not take it.
        {"not offered", false, {"a", "no"}, NoticeAnswer::Cancel, false, 2},
    };
    for (const auto& c : cases) {
        // A new terminal for each case keeps the text and the line count of one case out of the
        // next.
        FakeTerminal terminal(true, true);
        for (const auto& line : c.typed)
            terminal.type(line);
        TerminalScreen screen(terminal);
        TerminalNotices notices(screen);
        NoticeState state = overwriteQuestion();
        state.offersForAll = c.offersForAll;
        // Starting from true makes the cases that expect false fail if run leaves the flag
        // untouched.
        state.answeredForAll = true;  // whatever the last question left

        notices.run(state);

        EXPECT_EQ(state.answer, c.expected) << c.name;
        EXPECT_EQ(state.answeredForAll, c.forAll) << c.name;
        EXPECT_EQ(terminal.linesRead(), c.linesRead) << c.name;
        // The offer lasts for one question; a later one in the same record has to make it again.
        EXPECT_FALSE(state.offersForAll) << c.name;
        // The prompt says what "all" does wherever it takes it.
        EXPECT_EQ(terminal.errorText().find("Continue or Cancel? (all: Continue for all further "
                                            "files of this job) [continue/cancel/all]") !=
                      std::string::npos,
                  c.offersForAll)
            << c.name << terminal.errorText();
    }
}

// In TextView even the first line is indented and gets no "zarn: " prefix, while line feeds and
// tabs in the text are kept.
TEST(TerminalNotices, TheDescriptionKeepsItsLinesIndentedUnderThePrograms) {
    FakeTerminal terminal(false, false);
    TerminalScreen screen(terminal);
    TerminalNotices notices(screen);
    NoticeState state;
    state.mode = NoticeMode::TextView;
    // A line of a description can never pass for one of the program's.
    state.line1 = "Line one\nLine\ttwo\nzarn: Finished";

    notices.run(state);

    EXPECT_EQ(terminal.errorText(), "      Line one\n      Line\ttwo\n      zarn: Finished\n");
    EXPECT_EQ(state.answer, NoticeAnswer::Continue);
}

TEST(TerminalNotices, ControlCharactersFromAFileNeverReachTheTerminal) {
    // A header's texts come from whoever made the set: an escape sequence in them must
    // not be able to move the cursor or retitle the terminal.
    FakeTerminal terminal(true, false);
    TerminalScreen screen(terminal);
    TerminalNotices notices(screen);
    NoticeState state;
    state.mode = NoticeMode::TextView;
    state.line1 = "evil\x1b]0;owned\x07 text\r\nnext";
    notices.run(state);
    // The same filter has to cover a path inside a question. This terminal cannot ask, so the run
    // ends without typed input.
    NoticeState question = overwriteQuestion();
    question.line4 = "/out/\x1b[2Jname";
    notices.run(question);

    const std::string text = terminal.errorText();
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.find('\x07'), std::string::npos);
    // Escape, bell and carriage return each become one "?", but the line feed still splits the
    // text, as this is a TextView.
    EXPECT_NE(text.find("evil?]0;owned? text?\n      next"), std::string::npos);
    EXPECT_NE(text.find("/out/?[2Jname"), std::string::npos);
}

// Unlike a description, a reason is one line, so a line feed in it becomes "?" too. The two bytes
// C2 9B form one character and give one "?", whereas C2 A0, just past the C1 range, stays. The
// literals are split after \x9B because the "2" that follows would otherwise be read as another
// hex digit.
TEST(TerminalNotices, LineEndsAndC1ControlsInANameAreShownAsQuestionMarks) {
    struct Case {
        const char* name;
        std::string stored;
        std::string shown;
    } const cases[] = {
        {"line feed", "a\nzarn: Finished", "a?zarn: Finished"},
        {"carriage return", "a\rb", "a?b"},
        // CSI as UTF-8 (U+009B), and as a single byte in a text that is not UTF-8.
        {"C1 in UTF-8",
         "a\xC2\x9B"
         "2Jb",
         "a?2Jb"},
        {"C1 byte",
         "a\x9B"
         "2J\xE9",
         "a?2J\xE9"},
        // What is printable stays as it is.
        {"Latin", "caf\xC3\xA9 \xC2\xA0x", "caf\xC3\xA9 \xC2\xA0x"},
    };
    for (const auto& c : cases) {
        FakeTerminal terminal(false, false);
        TerminalScreen screen(terminal);
        TerminalNotices notices(screen);
        NoticeState state = plain("Cannot find first file!");
        // The reason is printed as a message of its own, with its own prefix instead of the
        // indent.
        state.reason = c.stored;
        notices.run(state);
        EXPECT_EQ(terminal.errorText(), "zarn: Cannot find first file!\nzarn: " + c.shown + "\n")
            << c.name;
    }
}

// The first text is 20 characters long, so " 40%" is padded with 16 spaces to cover it. Clearing
// then needs just 4 spaces, the length of the text still shown, and a return to the line's start.
TEST(TerminalScreen, AMessageFirstClearsTheProgressLine) {
    FakeTerminal terminal(true, false);
    TerminalScreen screen(terminal);
    screen.showProgressLine(" 12%  segment 1 of 4");
    screen.showProgressLine(" 40%");
    screen.printMessage("zarn: Finished");

    EXPECT_EQ(terminal.errorText(),
              "\r 12%  segment 1 of 4"
              "\r 40%                "
              "\r    \r"
              "zarn: Finished\n");
}

// Ending differs from clearing: the last progress text stays visible and a line feed closes it, so
// the message after it has nothing to wipe.
TEST(TerminalScreen, TheEndOfAJobLeavesItsProgressLineEnded) {
    FakeTerminal terminal(true, false);
    TerminalScreen screen(terminal);
    screen.showProgressLine(" 40%");
    screen.endProgressLine();
    screen.endProgressLine();  // nothing shown any more: nothing to end
    screen.printMessage("zarn: Finished");

    EXPECT_EQ(terminal.errorText(), "\r 40%\nzarn: Finished\n");
}

// Empty output means that not even a carriage return or line feed reaches a redirected standard
// error.
TEST(TerminalScreen, NoProgressLineWithoutATerminal) {
    FakeTerminal terminal(false, false);
    TerminalScreen screen(terminal);
    screen.showProgressLine(" 12%");
    screen.clearProgressLine();
    screen.endProgressLine();
    EXPECT_EQ(terminal.errorText(), "");
}

}  // namespace
}  // namespace zarn
