/*
 * Tests the rule for names Windows cannot take, first as a plain check on a name, then where a
 * stored source name is turned into one for this system, and last through the inspection of a
 * whole segment file. The separator decides between the outcomes: a backslash stands for Windows,
 * a slash for other systems. The fixture writes a one-segment set naming a chosen source, runs the
 * inspection on a given platform and leaves the outcome in the job and the notices.
 */
#include "engine/windows_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/input_inspection.h"
#include "engine/segment_format.h"
#include "support/failing_platform.h"
#include "support/fake_ports.h"
#include "support/temp_folder.h"

namespace zarn {
namespace {

struct NameCase {
    std::string name;
    bool forbidden;
};

TEST(WindowsNames, DevicesAndForbiddenCharactersAreRefused) {
    const NameCase cases[] = {
        // Devices, in any case, with or without an extension.
        {"CON", true},
        {"CONIN$", true},
        {"conout$.txt", true},
        {"CONIN", false},
        {"con", true},
        {"Con.txt", true},
        {"PRN.", true},
        {"aux", true},
        {"NUL.tar.gz", true},
        {"CON .txt", true},
        {"COM1", true},
        {"com9.log", true},
        {"COM0", true},
        {"LPT1", true},
        {"lpt5.txt", true},
        {"COM\xC2\xB9", true},
        {"LPT\xC2\xB3.doc", true},
        {"COM\xB2", true},
        // Characters Windows does not take in a name.
        {"a<b", true},
        {"a>b", true},
        {"notes:hidden", true},
        {"say \"hi\".txt", true},
        {"a|b", true},
        {"why?.txt", true},
        {"*.txt", true},
        {"tab\there", true},
        {"bell\x07.wav", true},
        {"x\x1F", true},
        // Names that only look like devices, and ordinary names.
        {"CONSOLE", false},
        {"CONtract.doc", false},
        {"COM10", false},
        {"COM", false},
        {"LPT", false},
        {"COMA.txt", false},
        {"NULL.txt", false},
        {"my con.txt", false},
        {"a.CON", false},
        {".con", false},
        {"report.doc", false},
        {"\xCE\xB1\xCF\x81\xCF\x87\xCE\xB5\xCE\xAF\xCE\xBF.bin", false},
        {"\xE8\xA9\xA6\xE9\xA8\x93.txt", false},
        {"file with spaces & (brackets) #1.txt", false},
    };
    // The name is printed on a mismatch because the cases share one assertion, whose line alone
    // would not tell which failed.
    for (const auto& c : cases) {
        EXPECT_EQ(isForbiddenWindowsName(c.name), c.forbidden) << c.name;
    }
}

struct SafeNameCase {
    std::string stored;
    // No value means the name is refused outright; a refused name is not replaced by a changed
    // one.
    std::optional<std::string> onWindows;
    std::optional<std::string> elsewhere;
};

TEST(WindowsNames, SafeSourceNameRefusesThemOnlyWhereWindowsWritesTheFile) {
    const SafeNameCase cases[] = {
        {"report.doc", "report.doc", "report.doc"},
        {"..\\..\\NUL", std::nullopt, "NUL"},
        {"dir/CON.txt", std::nullopt, "CON.txt"},
        {"C:LPT1", std::nullopt, "LPT1"},
        {"why?.txt", std::nullopt, "why?.txt"},
        {"notes.txt:stream", std::nullopt, "notes.txt:stream"},
        {"line\nbreak", std::nullopt, "line\nbreak"},
        {"..", std::nullopt, std::nullopt},
        {"CONSOLE.log", "CONSOLE.log", "CONSOLE.log"},
    };
    for (const auto& c : cases) {
        // Folder and drive parts are cut under both separators and only then is the rest judged:
        // "..\..\NUL" comes down to "NUL", which a backslash system refuses and a slash system
        // keeps. ".." names no file, so both refuse it.
        EXPECT_EQ(safeSourceName(c.stored, '\\'), c.onWindows) << c.stored;
        EXPECT_EQ(safeSourceName(c.stored, '/'), c.elsewhere) << c.stored;
    }
}

// The system's platform, writing paths as Windows does: what the engine decides from the
// separator can be seen on any system.
class WindowsSeparatorPlatform final : public testing::FailingPlatform {
public:
    char pathSeparator() const override { return '\\'; }
};

class DeviceNameInspection : public ::testing::Test {
protected:
    // A segment 1 whose header names the source `sourceName`; its path.
    std::string firstSegmentNaming(const std::string& sourceName) {
        SegmentHeader header = makeSegmentHeader();
        // One segment with a file size of 10 agrees with the ten bytes that follow the header.
        header.segmentCount = 1;
        header.sourceName = sourceName;
        header.fileSize = 10;
        const auto encoded = encodeSegmentHeader(header);
        // Made at its full size at once: GCC 12 warns of a copy out of bounds in a resize
        // after the header's bytes.
        std::vector<std::uint8_t> bytes(encoded.size() + 10, 0x5A);
        // The header overwrites the front of the buffer, leaving the last ten 0x5A bytes as the
        // segment's data.
        std::copy(encoded.begin(), encoded.end(), bytes.begin());
        const std::string path = (temp.path() / "nulX0001.zrn").make_preferred().string();
        testing::writeBytes(path, bytes);
        return path;
    }

    // The platform is a parameter so that tests can run the same input under different separators;
    // the result is read from the job and the notices afterwards.
    void inspect(Platform& platform, const std::string& path) {
        JobContext context{platform, notices, notice, job, settings, options};
        job.inputPath = path;
        // Starts out false, so a true value afterwards can only come from the inspection.
        job.inputReady = false;
        job.outputFolder = "out";
        inspectInput(context, nullptr);
    }

    testing::TempFolder temp;
    testing::ScriptedNotices notices;
    NoticeState notice;
    JobRecord job;
    SettingsRecord settings;
    EngineOptions options;
};

TEST_F(DeviceNameInspection, ASetNamingADeviceIsNotLoadedForWindows) {
    WindowsSeparatorPlatform platform;
    inspect(platform, firstSegmentNaming("NUL.txt"));
    EXPECT_FALSE(job.inputReady);
    // ASSERT rather than EXPECT: without a notice the test stops here, before last() is asked for
    // one.
    ASSERT_EQ(notices.count(), 1u);
    EXPECT_EQ(notices.last().line2, "No usable file name in first file!");
    EXPECT_EQ(job.currentPhase(), JobPhase::Idle);
}

TEST_F(DeviceNameInspection, TheSystemPlatformRefusesItExactlyOnWindows) {
    testing::FailingPlatform platform;
    inspect(platform, firstSegmentNaming("aux"));
    // The expectation follows the separator of the system running the test, so both outcomes are
    // covered by one test: refused with one notice, or loaded without any and the name kept as
    // stored.
    const bool windows = platform.pathSeparator() == '\\';
    EXPECT_EQ(job.inputReady, !windows);
    EXPECT_EQ(notices.count(), windows ? 1u : 0u);
    if (!windows) {
        EXPECT_EQ(job.sourceName, "aux");
    }
}

}  // namespace
}  // namespace zarn
