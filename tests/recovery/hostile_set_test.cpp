// Recovery files are outside input: whatever names, sizes and counts they state, a check
// and a repair read and write only the set's own segments, in their folder, and cost no
// more than the set.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>

#include "recovery_fixture.h"
#include "support/crafted_packets.h"

namespace zarn::recovery {
namespace {

namespace fs = std::filesystem;

// Adds to the fixture a second folder outside the set's own and two sources of recovery files:
// volumesFor runs the real writer over files on disk, while craft stores hand-built packets that
// state things the writer would not. Tests take everything() once the files are laid out and again
// after the repair, and compare the two.
class HostileSetTest : public RecoveryFixture {
protected:
    // Every path under the folder and beside it, to see that nothing was added.
    std::set<std::string> everything() const {
        // Directory iteration has no fixed order, so a sorted set is what makes two snapshots
        // comparable. It holds paths only: a file added or removed shows, one changed in place
        // does not.
        std::set<std::string> paths;
        for (const fs::path& root : {temp.path(), outside.path()}) {
            // Links to folders are listed but not entered, so a file written through one is found
            // under the outside root.
            for (const auto& entry : fs::recursive_directory_iterator(
                     root, fs::directory_options::skip_permission_denied)) {
                paths.insert(entry.path().string());
            }
        }
        return paths;
    }

    // Recovery files written the honest way for files of whatever names: the writer takes
    // any name it is given, and its recovery data can rebuild them all.
    void volumesFor(const std::vector<std::string>& described, std::uint64_t sliceSize,
                    std::uint32_t volumes) {
        // The files must still be on disk when the volumes are written, so cases that want one
        // missing delete it afterwards. A failed ASSERT here leaves only this helper, and the
        // calling case runs on.
        names = described;
        ASSERT_EQ(writeVolumes(sliceSize, volumes), VolumeResult::Written);
    }

    void craft(const testing::CraftedSet& set) {
        testing::writeBytes(path("set.par2"), set.bytes());
    }

    // Target of the link case; unlike temp it is not emptied between cases, so a case that writes
    // here removes its file itself.
    testing::TempFolder outside;
};

// Foreign means that the check finds no set, the repair refuses and no path is added or lost;
// Admitted means that the files end up as they were written.
enum class Outcome { Foreign, Admitted };

// Runs a check and then a repair over each way of laying out a folder, under a time limit that a
// cost driven by stated sizes would break.
TEST_F(HostileSetTest, OnlyTheSetsOwnSegmentsOfSizesTheSetCanHaveAreTaken) {
    using Make = std::function<void()>;
    const struct {
        const char* what;
        Make make;
        Outcome outcome;
        const char* reason;  // a part of the reason a foreign set is given
    } cases[] = {
        {"an added file, rebuilt from real recovery data",
         [this] {
             // The file is described and then deleted, so a repair that trusted the description
             // would have one slice of 3000 bytes to rebuild and would create evil.sh.
             makeFiles({3000, 3000});
             testing::writeBytes(path("evil.sh"), testing::patternBytes(3000, 99));
             volumesFor({"set.0001.zrn", "set.0002.zrn", "evil.sh"}, 3000, 1);
             fs::remove(path("evil.sh"));
         },
         Outcome::Foreign, "\"evil.sh\""},
        {"a file in folders made on the way",
         [this] {
             // The folders go too, so a repair would have to make them before it could write the
             // file.
             makeFiles({3000});
             fs::create_directories(temp.path() / ".config" / "autostart");
             testing::writeBytes(path(".config/autostart/evil.desktop"),
                                 testing::patternBytes(3000, 98));
             volumesFor({"set.0001.zrn", ".config/autostart/evil.desktop"}, 3000, 1);
             fs::remove_all(temp.path() / ".config");
         },
         Outcome::Foreign, ".config/autostart/evil.desktop"},
#ifndef _WIN32
        {"a name through a link out of the folder",
         [this] {
             // The link stays and only the file behind it goes, so following the name would write
             // outside the set's folder.
             makeFiles({3000});
             fs::create_directory_symlink(outside.path(), temp.path() / "lnk");
             testing::writeBytes(path("lnk/evil.txt"), testing::patternBytes(3000, 97));
             volumesFor({"set.0001.zrn", "lnk/evil.txt"}, 3000, 1);
             fs::remove(outside.path() / "evil.txt");
         },
         Outcome::Foreign, "lnk/evil.txt"},
#endif
        {"a NUL inside a segment's name, the segment damaged",
         [this] {
             // The length 14 counts the 12 characters of the segment's name, the NUL and the x;
             // without it the string would end at the NUL. System calls stop at the NUL and so
             // reach the real segment, whose damage gives a repair a reason to write to it.
             makeFiles({3000, 3000});
             volumesFor({"set.0001.zrn", std::string("set.0002.zrn\0x", 14)}, 3000, 1);
             corrupt("set.0002.zrn", 100);
         },
         Outcome::Foreign, "set.0002.zrn\\x00x"},
        {"a segment's name in capitals",
         [this] {
             makeFiles({3000});
             testing::writeBytes(path("SET.0002.zrn"), testing::patternBytes(3000, 96));
             volumesFor({"set.0001.zrn", "SET.0002.zrn"}, 3000, 1);
             fs::remove(path("SET.0002.zrn"));
         },
         Outcome::Foreign, "SET.0002.zrn"},
        {"five digits",
         [this] {
             // This file is left in place, so the refusal must come from the name and not from
             // anything being missing.
             makeFiles({3000});
             testing::writeBytes(path("set.00002.zrn"), testing::patternBytes(3000, 95));
             volumesFor({"set.0001.zrn", "set.00002.zrn"}, 3000, 1);
         },
         Outcome::Foreign, "set.00002.zrn"},
        {"segment 0000",
         [this] {
             // Four digits have the right shape, but segments are numbered from 1.
             makeFiles({3000});
             testing::writeBytes(path("set.0000.zrn"), testing::patternBytes(3000, 94));
             volumesFor({"set.0001.zrn", "set.0000.zrn"}, 3000, 1);
             fs::remove(path("set.0000.zrn"));
         },
         Outcome::Foreign, "set.0000.zrn"},
        {"one segment described twice, as two files",
         [this] {
             // The second description differs in length and content, so the set holds two separate
             // files that claim one path.
             makeFiles({3000});
             testing::CraftedSet set(3000);
             set.add(testing::describe("set.0001.zrn", contents[0], 3000));
             set.add(testing::describe("set.0001.zrn", testing::patternBytes(2000, 93), 3000));
             craft(set);
         },
         Outcome::Foreign, "set.0001.zrn more than once"},
        {"device names",
         [this] {
             // On Windows these names open devices whatever their extension, and COM1.zrn even has
             // the segments' extension. The expected reason leaves out the name, so either of the
             // two may be reported first.
             makeFiles({3000});
             testing::CraftedSet set(3000);
             set.add(testing::describe("set.0001.zrn", contents[0], 3000));
             set.add(testing::describe("NUL.txt", testing::patternBytes(3000, 92), 3000));
             set.add(testing::describe("COM1.zrn", testing::patternBytes(3000, 91), 3000));
             set.addRecovery(0, std::vector<std::uint8_t>(3000, 0));
             set.addRecovery(1, std::vector<std::uint8_t>(3000, 0));
             craft(set);
         },
         Outcome::Foreign, "which is not one of the set's segments"},
        {"a slice of 2^62 bytes in a small file",
         [this] {
             // 3000 bytes in slices of 2^62 make a single slice, so the slice count looks harmless
             // and only the slice size gives the set away.
             makeFiles({3000});
             testing::CraftedSet set(std::uint64_t{1} << 62);
             // The slice's checksums do not matter: before this, the check of segment 1
             // hashed the padding of its one slice for hours.
             set.add({.name = "set.0001.zrn", .length = 3000, .slices = {{}}});
             craft(set);
         },
         Outcome::Foreign, "slices of 4611686018427387904 bytes"},
        {"a segment far longer than any of the set",
         [this] {
             // Both segments on disk have 3000 bytes, so the stated 50,000,000 is more than 16,000
             // times the longest of them.
             makeFiles({3000, 3000});
             testing::CraftedSet set(3000);
             set.add(testing::describe("set.0001.zrn", contents[0], 3000));
             set.add({.name = "set.0002.zrn", .length = 50'000'000, .slices = {}});
             craft(set);
         },
         Outcome::Foreign, "set.0002.zrn 50000000 bytes"},
        {"more slices than the format numbers",
         [this] {
             // 65544 / 4 is 16386 slices for each file and 32772 together, four more than the
             // 32768 that PAR2 allows, though neither file exceeds the limit alone.
             makeFiles({65544, 65544});
             testing::CraftedSet set(4);
             set.add(testing::describe("set.0001.zrn", contents[0], 4));
             set.add(testing::describe("set.0002.zrn", contents[1], 4));
             craft(set);
         },
         Outcome::Foreign, "32772 slices"},
        {"an honest set",
         [this] {
             makeFiles({3000, 3000, 1000});
             volumesFor(names, 3000, 1);
         },
         Outcome::Admitted, ""},
        {"an honest set whose longest segments are lost",
         [this] {
             // Only the segment of 1000 bytes survives, while the slices and lost segments have
             // 40000. A size limit drawn from the surviving segments alone would wrongly refuse
             // this set.
             makeFiles({40000, 40000, 1000});
             volumesFor(names, 40000, 2);
             fs::remove(path("set.0001.zrn"));
             fs::remove(path("set.0002.zrn"));
         },
         Outcome::Admitted, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, since leftovers of the one before could count as
        // part of its set.
        fs::remove_all(temp.path());
        fs::create_directories(temp.path());
        c.make();
        // Taken after make, so that the case's own files and links are not mistaken for something
        // the repair added.
        const std::set<std::string> before = everything();
        const auto start = std::chrono::steady_clock::now();
        const SetCheck checked = checkSet();
        SetCheck repaired;
        // The repair makes its own check and hands it back in repaired, which must give the same
        // reason as the check made alone.
        const RepairResult result = repairSet(&repaired);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A wide limit, meant to catch work that grows with the stated sizes and not to measure
        // speed.
        EXPECT_LT(seconds, 10.0);
        if (c.outcome == Outcome::Foreign) {
            EXPECT_FALSE(checked.setFound);
            EXPECT_FALSE(checked.allIntact());
            EXPECT_NE(checked.foreignReason.find(c.reason), std::string::npos)
                << checked.foreignReason;
            EXPECT_EQ(result, RepairResult::NoRecoverySet);
            EXPECT_EQ(repaired.foreignReason, checked.foreignReason);
            EXPECT_EQ(everything(), before);
        } else {
            EXPECT_TRUE(checked.setFound);
            EXPECT_EQ(checked.foreignReason, "");
            // The intact set leaves nothing to do, while the one with lost segments needs a
            // repair; the comparison of the files below holds for both.
            EXPECT_TRUE(result == RepairResult::NothingToDo || result == RepairResult::Repaired)
                << static_cast<int>(result);
            expectFilesAsWritten();
        }
    }
}

// Recovery files whose solve costs out of all proportion to the set are not used: 2000
// lost slices of 4 bytes are about 2.4e10 steps of solving for 16 KB of data, where the
// set's own worth is 1.7e10. Before, the repair went on solving for half a minute and
// more (the recovery data here is zeros, so it could only end unsolvable).
TEST_F(HostileSetTest, ASolveOutOfProportionWithTheSetIsRefusedAtOnce) {
    makeFiles({8000, 8000});
    testing::CraftedSet set(4);
    set.add(testing::describe(names[0], contents[0], 4));
    set.add(testing::describe(names[1], contents[1], 4));
    // Deleting the second file loses 8000 / 4 = 2000 slices and exactly 2000 recovery slices are
    // offered, so the repair cannot be turned down for want of recovery data.
    for (std::uint32_t exponent = 0; exponent < 2000; ++exponent)
        set.addRecovery(exponent, {0, 0, 0, 0});
    craft(set);
    fs::remove(path(names[1]));
    const std::set<std::string> before = everything();
    const auto start = std::chrono::steady_clock::now();
    // Solving these zeros would end in a different result, so TooMuchWork shows that the cost was
    // judged before the solve.
    EXPECT_EQ(repairSet(), RepairResult::TooMuchWork);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    EXPECT_EQ(everything(), before);
}

}  // namespace
}  // namespace zarn::recovery
