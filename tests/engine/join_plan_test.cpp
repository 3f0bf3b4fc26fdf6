/*
 * Runs planJoin over a table of set headers and settings and compares the plan it returns with the
 * expected fields. No platform, folder or file takes part, so each row is a pure input and output
 * pair, labelled by the text that a failing check prints. Rows that differ in one input show which
 * decision that input drives.
 */
#include "engine/join_plan.h"

#include <gtest/gtest.h>

namespace zarn {
namespace {

// What a join decides from the set's header and the settings alone, before a file is
// touched.
TEST(JoinPlanTest, DecidesNameChecksAndUnscramblingFromTheHeader) {
    struct Case {
        const char* what;
        // The accepted range ends at 9999, and 0 is refused like 10000.
        std::uint32_t segmentCount;
        std::uint32_t segmentSizeKB;
        const char* storedName;
        bool hasRecord;
        bool encrypt;
        char separator;
        std::uint32_t useChecksum;
        // Expected:
        bool countValid;
        std::uint32_t segmentSizeKBOut;
        // No value means that the name was refused. That is separate from a refused count: for
        // ".." countValid stays true and only the name is missing.
        std::optional<std::string> fileName;
        // Up to four characters from the start of the cleaned name: "report.doc" gives "repo",
        // "../../etc/passwd" gives "pass", and "ab" stays "ab".
        const char* prefix;
        bool checking;
        bool checksWholeFile;
        // 0 stands for a set that is not scrambled; otherwise it equals the segment size after the
        // correction of 0 to 1.
        std::uint32_t unscrambleSizeKB;
    } const cases[] = {
        {"plain set", 3, 4, "report.doc", false, false, '/', 1, true, 4, "report.doc", "repo", true,
         false, 0},
        {"with the record", 3, 4, "report.doc", true, false, '/', 1, true, 4, "report.doc", "repo",
         true, true, 0},
        {"checksum off", 3, 4, "report.doc", true, false, '/', 0, true, 4, "report.doc", "repo",
         false, false, 0},
        {"scrambled", 3, 4, "report.doc", false, true, '/', 1, true, 4, "report.doc", "repo", true,
         false, 4},
        // A size of 0 is read as 1 KB, for the scrambled bytes too.
        {"size of 0", 3, 0, "ab", false, true, '/', 1, true, 1, "ab", "ab", true, false, 1},
        {"no segment", 0, 4, "report.doc", false, false, '/', 1, false, 0, std::nullopt, "", false,
         false, 0},
        {"five digits", 10000, 4, "report.doc", false, false, '/', 1, false, 0, std::nullopt, "",
         false, false, 0},
        {"most segments", 9999, 4, "report.doc", false, false, '/', 1, true, 4, "report.doc",
         "repo", true, false, 0},
        // A name with a folder keeps only its last part; one that is nothing but a folder
        // is refused.
        {"name with a folder", 3, 4, "../../etc/passwd", false, false, '/', 1, true, 4, "passwd",
         "pass", true, false, 0},
        {"name that leaves", 3, 4, "..", false, false, '/', 1, true, 4, std::nullopt, "", true,
         false, 0},
        {"reserved on Windows", 3, 4, "CON", false, false, '\\', 1, true, 4, std::nullopt, "", true,
         false, 0},
        {"allowed elsewhere", 3, 4, "CON", false, false, '/', 1, true, 4, "CON", "CON", true, false,
         0},
    };
    for (const Case& c : cases) {
        SettingsRecord settings;
        settings.useChecksum = c.useChecksum;
        const JoinPlan plan = planJoin(
            {c.segmentCount, c.segmentSizeKB, c.storedName, c.hasRecord, c.encrypt, c.separator},
            settings);
        EXPECT_EQ(plan.countValid, c.countValid) << c.what;
        // With a refused count the other fields mean nothing to the caller, so the expected values
        // in those rows are fillers that are not compared.
        if (!c.countValid) continue;
        EXPECT_EQ(plan.segmentSizeKB, c.segmentSizeKBOut) << c.what;
        EXPECT_EQ(plan.fileName, c.fileName) << c.what;
        EXPECT_EQ(plan.segmentPrefix, c.prefix) << c.what;
        EXPECT_EQ(plan.checking, c.checking) << c.what;
        EXPECT_EQ(plan.checksWholeFile, c.checksWholeFile) << c.what;
        EXPECT_EQ(plan.unscrambleSizeKB, c.unscrambleSizeKB) << c.what;
    }
}

}  // namespace
}  // namespace zarn
