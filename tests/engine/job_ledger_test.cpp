#include "engine/job_ledger.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "engine/partial_file.h"
#include "support/failing_platform.h"
#include "support/temp_folder.h"

namespace zarn {
namespace {

using testing::FailingPlatform;
using testing::Fault;
using testing::Operation;
using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

class JobLedgerTest : public ::testing::Test {
protected:
    bool makeFile(Platform& through, const std::string& path) {
        std::unique_ptr<File> file =
            through.createFile(path, CreateAccess::Write, kAttributeNormal);
        return file && file->writeFrom(std::vector<std::uint8_t>{7, 7}) == 2;
    }

    TempFolder folder;
    FailingPlatform platform;
    JobLedger ledger;
    LedgerPlatform recorded{platform, ledger};
};

// What a run made goes, newest first, with the folders it made; an older file it replaced
// is counted, and a file that was there before and that the run never touched stays.
TEST_F(JobLedgerTest, TakingBackRemovesWhatTheRunMadeAndNothingElse) {
    const std::string made = folder.file("made");
    const std::string inner = made + "/inner";
    writeBytes(folder.file("kept"), {1});
    writeBytes(folder.file("older"), {2});
    ASSERT_TRUE(recorded.createFolder(made));
    ASSERT_TRUE(recorded.createFolder(inner));
    ASSERT_TRUE(makeFile(recorded, inner + "/a.zrn"));
    ASSERT_TRUE(makeFile(recorded, folder.file("older")));
    // A temporary file renamed into place counts under its final name.
    ASSERT_TRUE(makeFile(recorded, folder.file(".b.partial")));
    ASSERT_TRUE(recorded.moveReplacing(folder.file(".b.partial"), made + "/b"));

    const TakenBack taken = ledger.takeBack(platform);
    EXPECT_EQ(taken.filesRemoved, 3u);
    EXPECT_EQ(taken.olderReplaced, 1u);
    EXPECT_EQ(taken.foldersRemoved, 2u);
    EXPECT_TRUE(taken.filesLeft.empty());
    EXPECT_FALSE(std::filesystem::exists(made));
    EXPECT_FALSE(std::filesystem::exists(folder.file("older")));
    EXPECT_EQ(readBytes(folder.file("kept")), (std::vector<std::uint8_t>{1}));
    EXPECT_EQ(takenBackText(taken, true),
              "the segments written so far were removed; 1 older segment had been replaced");
    // Taken back once: a second call finds nothing.
    EXPECT_EQ(ledger.takeBack(platform).filesRemoved, 0u);
}

// A folder the run made that holds another's file stays; a file that cannot be removed is
// named.
TEST_F(JobLedgerTest, WhatCannotGoStaysAndIsNamed) {
    const std::string made = folder.file("out");
    ASSERT_TRUE(recorded.createFolder(made));
    ASSERT_TRUE(makeFile(recorded, made + "/x0001.zrn"));
    ASSERT_TRUE(makeFile(recorded, made + "/x0002.zrn"));
    platform.fail(Operation::RemoveFile, Fault{.pathContains = "x0002"});

    const TakenBack taken = ledger.takeBack(platform);
    EXPECT_EQ(taken.filesRemoved, 1u);
    EXPECT_EQ(taken.foldersRemoved, 0u);
    ASSERT_EQ(taken.filesLeft, std::vector<std::string>{made + "/x0002.zrn"});
    EXPECT_TRUE(std::filesystem::exists(made + "/x0002.zrn"));
    EXPECT_EQ(takenBackText(taken, true),
              "the segments written so far were removed; this file "
              "could not be removed: " +
                  made + "/x0002.zrn");
}

TEST_F(JobLedgerTest, TheWordsSayWhatWasTakenBack) {
    const struct {
        TakenBack taken;
        bool split;
        const char* text;
    } cases[] = {
        {{.filesLeft = {}}, true, "no segment had been written"},
        {{.filesRemoved = 4, .olderReplaced = 2, .foldersRemoved = 0, .filesLeft = {}},
         true,
         "the segments written so far were removed; 2 older segments had been replaced"},
        {{.filesRemoved = 1, .filesLeft = {}}, false, "the partial file was removed"},
        {{.filesLeft = {}}, false, "nothing had been written"},
        {{.filesLeft = {"a", "b"}},
         false,
         "nothing had been written; these files could not be removed: a, b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(takenBackText(c.taken, c.split), c.text);
    }
}

// A partial file of the same name that a killed job left (nobody holds it open) is
// removed and its name taken; one that a live job holds open is left alone.
TEST_F(JobLedgerTest, APartialFileIsTakenOverOnlyFromAJobThatIsGone) {
    const std::string stale = folder.file(".film.mkv.partial");
    writeBytes(stale, {9, 9, 9});
    std::string tried;
    std::optional<PartialFile> taken = createPartialFile(
        platform, folder.path().string(), "film.mkv", CreateAccess::Write, kAttributeNormal, tried);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->path, stale);
    EXPECT_EQ(std::filesystem::file_size(stale), 0u);

    // That one is now held open by a live job: the next takes the following number.
    std::optional<PartialFile> second = createPartialFile(
        platform, folder.path().string(), "film.mkv", CreateAccess::Write, kAttributeNormal, tried);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->path, folder.file(".film.mkv.2.partial"));
    EXPECT_TRUE(std::filesystem::exists(stale));
    EXPECT_FALSE(platform.removeAbandonedFile(stale));
    taken->file.reset();
    EXPECT_TRUE(platform.removeAbandonedFile(stale));
    EXPECT_FALSE(std::filesystem::exists(stale));
}

}  // namespace
}  // namespace zarn
