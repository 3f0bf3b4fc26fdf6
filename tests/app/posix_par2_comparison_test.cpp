// Zarn's repair against the common PAR2 tool (Debian's par2) on sets damaged at random:
// every set that `par2 repair` restores, a join restores too, and a join that ends
// Finished has written the very file that was split. The damage is what a set meets on
// its way: segments deleted, cut short, grown, with a byte flipped, renamed or swapped,
// in sets of random, repeated and zero-filled data. Seeded, so a failure comes back.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/start_up.h"
#include "program_fixture.h"

namespace zarn::testing {
namespace {

namespace fs = std::filesystem;

// Must agree with the /s=2 given to the split below: makeTrial works out the source size from it
// so that the set gets the planned number of segments.
constexpr std::size_t kSegmentData = 2048;  // /s=2
constexpr int kTrials = 48;

// makeTrial picks one by casting a number from 0 to 6, so a new kind also needs a larger divisor
// there.
enum class Damage { Deleted, Cut, CutToZeros, Grown, Flipped, Renamed, Swapped };

const char* damageName(Damage damage) {
    switch (damage) {
        case Damage::Deleted:
            return "deleted";
        case Damage::Cut:
            return "cut";
        case Damage::CutToZeros:
            return "cut in its zeros";
        case Damage::Grown:
            return "grown";
        case Damage::Flipped:
            return "flipped";
        case Damage::Renamed:
            return "renamed";
        case Damage::Swapped:
            return "swapped";
    }
    return "";
}

// Picked by a cast from 0 to 3 and used as the index into dataNames, so the order of both must
// match.
enum class Data { Random, Zeros, Repeated, ZeroTail };

// One random set and what happens to it on its way.
struct Trial {
    Data data = Data::Random;
    std::uint32_t segments = 0;
    std::uint32_t volumes = 0;
    std::vector<std::uint8_t> source;
    struct Step {
        Damage damage;
        std::uint32_t segment;  // 1-based
        std::uint32_t other;    // the swap's other segment
        std::uint64_t at;       // where a cut ends or a byte flips, a share of 2^32
        std::vector<std::uint8_t> added;
    };
    // Applied in this order by damage(); no two steps touch the same segment.
    std::vector<Step> steps;
    std::string text;
};

// Draws the whole trial from the engine before any file exists. The engine runs on from trial to
// trial, so one draw more or less changes all that follows. The numbers of mt19937 are fixed by
// the standard, and taking remainders instead of library distributions keeps the trials the same
// everywhere.
Trial makeTrial(std::mt19937& engine) {
    const auto random = [&engine] { return static_cast<std::uint32_t>(engine()); };
    Trial trial;
    trial.data = static_cast<Data>(random() % 4);
    trial.segments = 3 + random() % 5;
    trial.volumes = 1 + random() % 3;
    // All segments but the last are full, and the last holds 1 to 2048 bytes. Three segments thus
    // mean 4097 to 6144 bytes.
    const std::size_t size = (trial.segments - 1) * kSegmentData + 1 + random() % kSegmentData;
    trial.source.resize(size);
    for (std::size_t i = 0; i < size; ++i) {
        switch (trial.data) {
            case Data::Random:
                trial.source[i] = static_cast<std::uint8_t>(random());
                break;
            // The resize has already filled the source with zeros.
            case Data::Zeros:
                break;
            case Data::Repeated:
                // The pattern starts over after 1000 bytes, which does not divide 2048, so the
                // second segment begins 48 bytes into it and differs from the first.
                trial.source[i] = static_cast<std::uint8_t>((i % 1000) * 7);
                break;
            case Data::ZeroTail:
                // The first six tenths are random: of 5000 bytes, 3000.
                trial.source[i] = i < size * 6 / 10 ? static_cast<std::uint8_t>(random()) : 0;
                break;
        }
    }
    const char* dataNames[] = {"random", "zeros", "repeated", "zero tail"};
    trial.text = std::string(dataNames[static_cast<int>(trial.data)]) + ", " +
                 std::to_string(trial.segments) + " segments, " + std::to_string(trial.volumes) +
                 " volumes:";
    // An upper limit, not a promise: steps that make no sense are dropped below, so a trial can
    // have fewer and even go undamaged.
    const std::uint32_t count = 1 + random() % 3;
    std::vector<std::uint32_t> used;
    for (std::uint32_t n = 0; n < count; ++n) {
        Trial::Step step{};
        step.damage = static_cast<Damage>(random() % 7);
        step.segment = 1 + random() % trial.segments;
        step.other = 1 + random() % trial.segments;
        step.at = random();
        // damage() would move the file away and then fail to find it under its own name.
        if (step.damage == Damage::Swapped && step.other == step.segment) continue;
        // A segment is damaged once at most, because damage() finds it by name: after a deletion
        // or renaming it would no longer be there.
        if (std::find(used.begin(), used.end(), step.segment) != used.end()) continue;
        if (step.damage == Damage::Swapped &&
            std::find(used.begin(), used.end(), step.other) != used.end()) {
            continue;
        }
        used.push_back(step.segment);
        if (step.damage == Damage::Swapped) used.push_back(step.other);
        if (step.damage == Damage::Grown) {
            step.added.resize(1 + random() % 64);
            // Half of the additions are zeros only, which can look like the data's own zero tail.
            const bool zeros = random() % 2 == 0;
            for (std::uint8_t& byte : step.added)
                byte = zeros ? 0 : static_cast<std::uint8_t>(random());
        }
        trial.text +=
            std::string(" ") + damageName(step.damage) + " " + std::to_string(step.segment);
        if (step.damage == Damage::Swapped) trial.text += "<->" + std::to_string(step.other);
        trial.steps.push_back(std::move(step));
    }
    return trial;
}

// Pads to four digits, so 7 gives data0007.zrn. Numbers must not have more than four, or the count
// of zeros would wrap.
std::string segmentName(std::uint32_t number) {
    std::string digits = std::to_string(number);
    return "data" + std::string(4 - digits.size(), '0') + digits + ".zrn";
}

// Does to the set in folder what the trial says; the same for every copy.
void damage(const fs::path& folder, const Trial& trial) {
    for (const Trial::Step& step : trial.steps) {
        const fs::path path = folder / segmentName(step.segment);
        std::vector<std::uint8_t> bytes = readBytes(path.string());
        // Turns the stored number into a position below length, and 0 for an empty range. With at
        // = 5000 and a length of 2100 it gives 800.
        const auto pick = [&](std::size_t length) {
            return length == 0 ? 0 : static_cast<std::size_t>(step.at % length);
        };
        switch (step.damage) {
            case Damage::Deleted:
                fs::remove(path);
                break;
            case Damage::Cut:
                // The position is below the old size, so the file does get shorter, possibly
                // empty.
                bytes.resize(pick(bytes.size()));
                writeBytes(path.string(), bytes);
                break;
            case Damage::CutToZeros: {
                // Past the last byte that is not zero, where a zero tail lost costs nothing.
                std::size_t end = bytes.size();
                while (end > 0 && bytes[end - 1] == 0)
                    --end;
                // Cuts inside the run of zeros only: with 2100 bytes of which the last 100 are
                // zero, the new size lies between 2000 and 2099. A file that ends in another byte
                // stays as it is.
                if (end < bytes.size()) bytes.resize(end + pick(bytes.size() - end));
                writeBytes(path.string(), bytes);
                break;
            }
            case Damage::Grown:
                bytes.insert(bytes.end(), step.added.begin(), step.added.end());
                writeBytes(path.string(), bytes);
                break;
            case Damage::Flipped:
                // Changes a single bit and leaves the length alone.
                if (!bytes.empty()) bytes[pick(bytes.size())] ^= 0x10;
                writeBytes(path.string(), bytes);
                break;
            case Damage::Renamed:
                // The bytes survive, but the name no longer tells which segment they are.
                fs::rename(path, folder / ("attachment" + std::to_string(step.segment) + ".bin"));
                break;
            case Damage::Swapped: {
                const fs::path other = folder / segmentName(step.other);
                // The detour through a third name is needed because a rename onto an existing file
                // replaces it, and one of the two would be lost.
                fs::rename(path, folder / "swapping");
                fs::rename(other, path);
                fs::rename(folder / "swapping", other);
                break;
            }
        }
    }
}

// Gives par2's exit status, or -1 if the command did not end by itself. The repair happens in
// place, in the copy it is given.
int par2Repair(const fs::path& folder) {
    const std::string command =
        "cd '" + folder.string() + "' && par2 repair -q -q -t1 data.par2 >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Par2ComparisonTest : public ::testing::Test {
protected:
    // Skipping here keeps the test body from running, so a machine without par2 reports a skip and
    // not a failure.
    void SetUp() override {
        if (std::system("command -v par2 >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "par2 is not installed";
        }
    }
};

TEST_F(Par2ComparisonTest, EverySetPar2RepairsAJoinRepairsAndNoJoinEndsWellWithAWrongFile) {
    // Splits each trial's source once, damages two copies alike, and gives one to par2 and one to
    // Zarn's join. The comparison goes one way: a set that only the join can restore is fine.
    std::mt19937 random(20270104);
    // The counts guard against a test that proves nothing: par2 must restore more than 48 / 3 = 16
    // sets, or the damage was too heavy to compare anything.
    int par2Repaired = 0;
    int zarnRepaired = 0;
    for (int t = 0; t < kTrials; ++t) {
        const Trial trial = makeTrial(random);
        SCOPED_TRACE("trial " + std::to_string(t) + ": " + trial.text);

        ProgramFixture split(
            {"/o=$T/out", "/i=$T/data.bin", "/s=2", "/r=" + std::to_string(trial.volumes), "/q"});
        // Written before startUp, which runs the split inside this process.
        writeBytes(split.file("data.bin"), trial.source);
        fs::create_directories(split.temp.path() / "out");
        ASSERT_EQ(startUp(split.program).reason, ExitReason::Finished);
        const fs::path sent = split.temp.path() / "out" / "data";
        // The untouched segments, kept in memory to judge par2's result later.
        std::vector<std::vector<std::uint8_t>> segments;
        for (std::uint32_t n = 1; n <= trial.segments; ++n)
            segments.push_back(readBytes((sent / segmentName(n)).string()));
        // Together with the reads above this confirms that the split made the number of segments
        // the trial planned with.
        ASSERT_FALSE(fs::exists(sent / segmentName(trial.segments + 1)));

        const fs::path theirs = split.temp.path() / "par2";
        const fs::path ours = split.temp.path() / "zarn";
        // Both copies come from the undamaged set, and damage() draws nothing at random, so the
        // two tools face identical files.
        fs::copy(sent, theirs);
        fs::copy(sent, ours);
        damage(theirs, trial);
        damage(ours, trial);

        // An exit status of 0 is not taken as proof: each segment must also be back under its name
        // with its original bytes.
        bool theyRepaired = par2Repair(theirs) == 0;
        for (std::uint32_t n = 1; n <= trial.segments && theyRepaired; ++n) {
            const fs::path path = theirs / segmentName(n);
            theyRepaired = fs::exists(path) && readBytes(path.string()) == segments[n - 1];
        }

        // Names segment 1 even where the trial has deleted, renamed or swapped it, so the join may
        // have to begin without its first file.
        ProgramFixture join(
            {"/i=" + (ours / segmentName(1)).string(), "/o=" + split.file("joined"), "/q"});
        const ExitReason reason = startUp(join.program).reason;
        const fs::path rebuilt = split.temp.path() / "joined" / "data.bin";
        // The file is read only after a join that ended Finished; other endings need not have left
        // one.
        const bool weRepaired =
            reason == ExitReason::Finished && readBytes(rebuilt.string()) == trial.source;
        if (reason == ExitReason::Finished) {
            EXPECT_TRUE(weRepaired) << "the join ended Finished with a wrong file";
        }
        // A join that gives up is a failure only here, where par2 has shown that the set could be
        // restored.
        if (theyRepaired) {
            EXPECT_TRUE(weRepaired)
                << "par2 repaired the set; the join ended " << static_cast<int>(reason);
        }
        par2Repaired += theyRepaired ? 1 : 0;
        zarnRepaired += weRepaired ? 1 : 0;
    }
    // The damage is meant to be within reach of the volumes more often than not.
    EXPECT_GT(par2Repaired, kTrials / 3);
    // Puts both counts into the test report, so a change in how much is repaired can be seen even
    // while the test passes.
    RecordProperty("par2Repaired", par2Repaired);
    RecordProperty("zarnRepaired", zarnRepaired);
}

}  // namespace
}  // namespace zarn::testing
