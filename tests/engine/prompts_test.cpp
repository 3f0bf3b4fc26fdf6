/*
 * Runs the prompt functions on the fixture's context and checks two effects: the notice each one
 * shows and the result it leaves in the job. A test queues an answer, makes the call, then reads
 * the last notice shown and the job's current result. Reports that end the process can't be
 * checked that way, so they run in the child of a death test, which hands back an exit code and
 * its stderr.
 */
#include "engine/prompts.h"

#include <gtest/gtest.h>

#include "engine_harness.h"

namespace zarn {
namespace {

using testing::EngineTest;
using testing::ShownNotice;

class PromptsTest : public EngineTest {};

TEST_F(PromptsTest, QuestionsShowTheirTextsAndAbandonUnlessContinued) {
    // The overwrite question is asked only for a file that exists; without this one its rounds
    // would show no notice.
    const std::string existing = makeSource("existing", 10);
    struct Case {
        const char* name;
        std::function<void()> ask;
        std::string line1;
        std::string line2;
        std::string line4;
    } const cases[] = {
        {"media, first segment question", [&] { askMediaReady(context, ""); }, "",
         "Is Removable Media Ready?", ""},
        {"media, read error", [&] { askMediaReady(context, "File Read Error"); }, "File Read Error",
         "Is Removable Media Ready?", ""},
        {"overwrite", [&] { askOverwrite(context, existing); }, "File already exists.",
         "Overwrite it?", existing},
    };
    for (const auto& c : cases) {
        for (const NoticeAnswer answer :
             {NoticeAnswer::Continue, NoticeAnswer::Cancel, NoticeAnswer::NoAnswer}) {
            notices.clear();
            // The round before may have left Abandoned. After a case's NoAnswer round, the next
            // case starts with Continue and would fail without this reset.
            job.setResult(ResultCode::Finished);
            notices.queueAnswer(answer);
            c.ask();
            ASSERT_EQ(notices.count(), 1u) << c.name;
            const ShownNotice shown = notices.last();
            EXPECT_EQ(shown.line1, c.line1) << c.name;
            EXPECT_EQ(shown.line2, c.line2) << c.name;
            EXPECT_EQ(shown.line3, "") << c.name;
            EXPECT_EQ(shown.line4, c.line4) << c.name;
            EXPECT_EQ(shown.mode, NoticeMode::Confirm) << c.name;
            // Continue leaves the result as it was set above; no answer at all counts the same as
            // Cancel.
            const ResultCode expected =
                answer == NoticeAnswer::Continue ? ResultCode::Finished : ResultCode::Abandoned;
            EXPECT_EQ(job.currentResult(), expected) << c.name;
        }
    }
}

TEST_F(PromptsTest, MediaQuestionAbandonsAtOnceInQuietMode) {
    job.quiet = true;
    askMediaReady(context, "File Read Error");
    EXPECT_EQ(notices.count(), 0u);
    EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
}

TEST_F(PromptsTest, OverwriteIsAskedWheneverTheFileExistsInQuietModeToo) {
    job.quiet = true;
    // Nothing is asked and the result stays Finished, so the Abandoned checked at the end comes
    // from the second call.
    askOverwrite(context, folder.file("absent"));
    EXPECT_EQ(notices.count(), 0u);
    EXPECT_EQ(job.currentResult(), ResultCode::Finished);

    // A file held open by another opener is still a file the job would replace.
    const std::string existing = makeSource("held", 10);
    // Stays open until the test ends, so the question below is asked while another handle holds
    // the file.
    std::unique_ptr<File> held = platform.openForUpdate(existing);
    ASSERT_TRUE(held);
    notices.queueAnswer(NoticeAnswer::Cancel);
    askOverwrite(context, existing);
    EXPECT_EQ(notices.count(), 1u);
    EXPECT_FALSE(notices.last().hadOwner);
    EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
}

TEST_F(PromptsTest, DescriptionIsShownAsTextExceptInQuietMode) {
    showDescription(context, "line one\r\nline two");
    ASSERT_EQ(notices.count(), 1u);
    EXPECT_EQ(notices.last().mode, NoticeMode::TextView);
    // The whole description travels in line1, its line break included.
    EXPECT_EQ(notices.last().line1, "line one\r\nline two");
    notices.clear();
    job.quiet = true;
    showDescription(context, "text");
    EXPECT_EQ(notices.count(), 0u);
    EXPECT_EQ(job.currentResult(), ResultCode::Finished);
}

TEST_F(PromptsTest, RefusalTellsWhyAndAbandons) {
    refuseJob(context, kUnsafeNameText);
    ASSERT_EQ(notices.count(), 1u);
    EXPECT_EQ(notices.last().mode, NoticeMode::Plain);
    EXPECT_EQ(notices.last().line2, kUnsafeNameText);
    EXPECT_EQ(job.currentResult(), ResultCode::Abandoned);
}

// The notice state is shared between prompts, so text left behind could turn up in the next one.
// The answer is the exception: it outlives the reset, as Cancel does here.
TEST_F(PromptsTest, NoticeStateIsBackAtItsDefaultsAfterwards) {
    notices.queueAnswer(NoticeAnswer::Cancel);
    askOverwrite(context, makeSource("x", 1));
    EXPECT_EQ(notice.mode, NoticeMode::Plain);
    EXPECT_EQ(notice.line1, "");
    EXPECT_EQ(notice.line4, "");
    EXPECT_EQ(notice.answer, NoticeAnswer::Cancel);
}

// Each fatal report ends the process with its own code; the notice it shows, if any, is
// reported on stderr by the child before it ends.
class PromptsDeathTest : public EngineTest {
protected:
    // In the threadsafe style the child starts the test program anew and runs this constructor
    // again, which installs the callback there too. Notices recorded in the child are lost to the
    // parent, so they are printed to stderr.
    PromptsDeathTest() {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        notices.setOnShow([](const ShownNotice& shown) {
            std::fprintf(stderr, "notice: %s\n", shown.line2.c_str());
            // A report without a reason prints no such line: the memory case expects endProcess
            // right after its notice.
            if (!shown.reason.empty()) std::fprintf(stderr, "reason: %s\n", shown.reason.c_str());
        });
    }
};

// The table holds plain function pointers that take only the context, so this wrapper supplies the
// reason text; reportMemoryError needs none and fits as it is.
void directoryError(JobContext& context) {
    reportDirectoryError(context, "/out: why");
}

void writeError(JobContext& context) {
    reportWriteError(context, "/out/f: why");
}

TEST_F(PromptsDeathTest, FatalReportsEndTheProcessWithTheirCodes) {
    struct Case {
        const char* name;
        bool quiet;
        void (*report)(JobContext&);
        ExitReason reason;
        const char* stderrPattern;
    } const cases[] = {
        {"directory", false, directoryError, ExitReason::DirectoryError,
         "notice: Directory creation error\nreason: /out: why\nendProcess: DirectoryError"},
        // Quiet, the report goes where it holds nothing up; these notices have no prompt.
        {"directory, quiet", true, directoryError, ExitReason::DirectoryError,
         "notice: Directory creation error\nreason: /out: why\nendProcess: DirectoryError"},
        {"memory, quiet", true, reportMemoryError, ExitReason::MemoryError,
         "notice: Memory Allocation Error\nendProcess: MemoryError"},
        {"write, quiet", true, writeError, ExitReason::TransferError,
         "notice: File Write Error. The disk might be full.\nreason: /out/f: why\nendProcess: "
         "TransferError"},
        {"write", false, writeError, ExitReason::TransferError,
         "notice: File Write Error. The disk might be full.\nreason: /out/f: why\nendProcess: "
         "TransferError"},
    };
    for (const auto& c : cases) {
        // The child goes through this loop as well, passing over the earlier death tests, so it
        // sets the same quiet flag before its own report.
        job.quiet = c.quiet;
        EXPECT_EXIT(c.report(context), ::testing::ExitedWithCode(platform.exitCode(c.reason)),
                    c.stderrPattern)
            << c.name;
    }
    // The folder error is no longer mistaken for success.
    EXPECT_NE(platform.exitCode(ExitReason::DirectoryError), 0);
    // The loop takes its expected codes from exitCode itself and would follow a changed number;
    // this literal pins it.
    EXPECT_EQ(platform.exitCode(ExitReason::DirectoryError), 3);
}

}  // namespace
}  // namespace zarn
