/*
 * Checks which folder a job writes to, given its destination kind, its input path or source name,
 * and a starting folder. Each resolving test puts a platform that fixes the path separator into a
 * Records, fills in the job and settings, calls the resolver and reads job.outputFolder back. With
 * a window, the starting folder is the field's text, and the returned optional says whether that
 * text must change. Without one, job.outputFolder is both the starting folder and the result. Both
 * ways append a folder name made from the file's name, whose rules the last test checks.
 */
#include "engine/output_resolution.h"

#include <gtest/gtest.h>

#include <string>

#include "support/failing_platform.h"
#include "support/fake_ports.h"

#include <optional>

namespace zarn {
namespace {

using testing::FailingPlatform;
using testing::ScriptedNotices;

// The Windows program's separator, so its documented examples run here as they are,
// and the Linux program's, whichever system runs the tests.
class BackslashPlatform : public FailingPlatform {
public:
    [[nodiscard]] char pathSeparator() const override { return '\\'; }
};
class SlashPlatform : public FailingPlatform {
public:
    [[nodiscard]] char pathSeparator() const override { return '/'; }
};

// The context works on the records beside it: tests change job and settings after construction and
// expect the resolver to see the changes. The context is declared last, so those records exist
// before it is built. The platform belongs to the caller and must outlive this object.
struct Records {
    explicit Records(Platform& platform)
        : context{platform, notices, notice, job, settings, options} {}
    ScriptedNotices notices;
    NoticeState notice;
    JobRecord job;
    SettingsRecord settings;
    EngineOptions options;
    JobContext context;
};

struct WindowCase {
    // Becomes the last part of the gtest name, so it must be unique in the table and hold no
    // spaces or punctuation.
    const char* name;
    char separator;
    DestinationKind kind;
    bool splitMode;
    const char* inputPath;
    const char* sourceName;  // what a join read from the header; a split takes it anew
    const char* field;
    // Expected job.outputFolder, and also the expected new field text when fieldRewritten is true.
    const char* expectedFolder;
    bool fieldRewritten;
};

class OutputResolutionWithWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(OutputResolutionWithWindow, ResolvesByDestinationKind) {
    const WindowCase& c = GetParam();
    SlashPlatform slashPlatform;
    BackslashPlatform backslashPlatform;
    // The casts are needed because the two platforms are sibling classes, and a conditional
    // expression finds no common type for them by itself.
    Platform& platform = c.separator == '\\' ? static_cast<Platform&>(backslashPlatform)
                                             : static_cast<Platform&>(slashPlatform);
    Records r(platform);
    r.settings.destinationKind = c.kind;
    r.job.splitMode = c.splitMode;
    r.job.inputPath = c.inputPath;
    r.job.sourceName = c.sourceName;
    // A marker that no resolved row expects, so a kind that leaves the folder alone can be told
    // from one that writes to it.
    r.job.outputFolder = "untouched";

    const std::optional<std::string> shown = resolveOutputFolder(r.context, c.field);

    EXPECT_EQ(r.job.outputFolder, c.expectedFolder);
    if (c.fieldRewritten) {
        // An empty optional compares unequal to any text, so a missing result fails here without
        // being dereferenced.
        EXPECT_EQ(shown, c.expectedFolder);
    } else {
        // No new text does not mean no folder: in NamedAlreadyThere the job still receives the
        // field's path, while FolderLeavesAll keeps the marker.
        EXPECT_EQ(shown, std::nullopt);
    }
}

constexpr auto kNamed = DestinationKind::NamedFolder;
constexpr auto kSame = DestinationKind::SameAsSource;

// Named rows append the name without its last extension. The separator is left out after a bare
// drive, a root or an empty field: "C:\" gives "C:\holiday" and "C:" gives "C:holiday". Any other
// folder gets one even if it already ends in one, so "C:\Data\" gives a doubled separator. "/ab"
// is as long as "C:\" but is no root, so it gets one too. Same rows ignore the field and cut the
// input path at its last separator: "C:\clip.avi" gives "C:", while "/clip.avi" keeps "/".
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputResolutionWithWindow,
    ::testing::Values(
        WindowCase{"NamedInField", '\\', kNamed, true, "E:\\v\\holiday.avi", "", "C:\\Data",
                   "C:\\Data\\holiday", true},
        WindowCase{"NamedAlreadyThere", '\\', kNamed, true, "E:\\v\\holiday.avi", "",
                   "C:\\Data\\holiday", "C:\\Data\\holiday", false},
        WindowCase{"NamedDriveRoot", '\\', kNamed, true, "E:\\holiday.avi", "", "C:\\",
                   "C:\\holiday", true},
        WindowCase{"NamedDriveOnly", '\\', kNamed, true, "E:\\holiday.avi", "", "C:", "C:holiday",
                   true},
        WindowCase{"NamedTrailingSeparator", '\\', kNamed, true, "E:\\holiday.avi", "",
                   "C:\\Data\\", "C:\\Data\\\\holiday", true},
        WindowCase{"NamedLastExtensionOnly", '\\', kNamed, true, "E:\\archive.tar.gz", "",
                   "C:\\Data", "C:\\Data\\archive.tar", true},
        WindowCase{"NamedNoExtension", '\\', kNamed, true, "E:\\README", "", "C:\\Data",
                   "C:\\Data\\README", true},
        WindowCase{"NamedCaseSensitive", '\\', kNamed, true, "E:\\holiday.avi", "",
                   "C:\\Data\\Holiday", "C:\\Data\\Holiday\\holiday", true},
        WindowCase{"NamedJoinUsesHeaderName", '\\', kNamed, false, "E:\\sets\\repo0003.zrn",
                   "report.doc", "C:\\Data", "C:\\Data\\report", true},
        WindowCase{"SameFolder", '\\', kSame, true, "D:\\video\\clip.avi", "", "C:\\x", "D:\\video",
                   true},
        WindowCase{"SameDriveRoot", '\\', kSame, true, "C:\\clip.avi", "", "C:\\x", "C:", true},
        WindowCase{"SameJoinUsesSegmentFolder", '\\', kSame, false, "D:\\sets\\repo0002.zrn",
                   "report.doc", "C:\\x", "D:\\sets", true},
        WindowCase{"FolderLeavesAll", '\\', DestinationKind::Folder, true, "D:\\a.avi", "", "C:\\x",
                   "untouched", false},
        WindowCase{"FloppyLeavesAll", '\\', DestinationKind::Floppy, true, "D:\\a.avi", "", "A:\\",
                   "untouched", false},
        WindowCase{"UnknownKindLeavesAll", '\\', static_cast<DestinationKind>(7), true, "D:\\a.avi",
                   "", "C:\\x", "untouched", false},
        // The same on Linux, where only "/" itself is a root.
        WindowCase{"LinuxNamed", '/', kNamed, true, "/v/holiday.avi", "", "/data", "/data/holiday",
                   true},
        WindowCase{"LinuxNamedRoot", '/', kNamed, true, "/v/holiday.avi", "", "/", "/holiday",
                   true},
        WindowCase{"LinuxNamedShortFolder", '/', kNamed, true, "/v/holiday.avi", "", "/ab",
                   "/ab/holiday", true},
        WindowCase{"LinuxNamedEmptyField", '/', kNamed, true, "/v/holiday.avi", "", "", "holiday",
                   true},
        WindowCase{"LinuxNamedAlreadyThere", '/', kNamed, true, "/v/holiday.avi", "",
                   "/data/holiday", "/data/holiday", false},
        WindowCase{"LinuxSameFolder", '/', kSame, true, "/video/clip.avi", "", "/x", "/video",
                   true},
        WindowCase{"LinuxSameRoot", '/', kSame, true, "/clip.avi", "", "/x", "/", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutputResolution, NamedFolderInASplitTakesTheNameFromTheInputPath) {
    SlashPlatform platform;
    Records r(platform);
    r.job.splitMode = true;
    r.job.inputPath = "/videos/holiday.avi";
    // If this name were used, the folder would be "/data/stale"; the split must overwrite it from
    // the input path.
    r.job.sourceName = "stale.bin";

    (void)resolveOutputFolder(r.context, "/data");

    EXPECT_EQ(r.job.sourceName, "holiday.avi");
    EXPECT_EQ(r.job.outputFolder, "/data/holiday");
}

TEST(OutputResolution, AFolderAlreadyResolvedIsLeftAsItIs) {
    // Writing the field runs its change handler, which resolves again while an input is
    // ready; the second run must find the name there and stop.
    SlashPlatform platform;
    // Split mode and destination kind are not set, so this test relies on their defaults choosing
    // a split into a named folder.
    Records r(platform);
    r.job.inputPath = "/videos/holiday.avi";
    // "holida" is one letter short of "holiday", so a partial match must not count as already
    // there and the name is still appended.
    const std::optional<std::string> shown = resolveOutputFolder(r.context, "/data/holida");
    ASSERT_EQ(shown, "/data/holida/holiday");
    EXPECT_EQ(resolveOutputFolder(r.context, *shown), std::nullopt);
    EXPECT_EQ(r.job.outputFolder, "/data/holida/holiday");
}

TEST(OutputResolution, WithoutAWindowTheNameIsAppendedWhateverTheKind) {
    for (std::uint32_t kind : {0u, 1u, 2u, 3u, 9u}) {
        BackslashPlatform platform;
        Records r(platform);
        r.settings.destinationKind = static_cast<DestinationKind>(kind);
        r.job.inputPath = "D:\\docs\\report.doc";
        r.job.sourceName = "report.doc";
        // Set afresh in each round, because the call replaces the starting folder with its result.
        r.job.outputFolder = "C:\\out";
        resolveBatchOutputFolder(r.context);
        EXPECT_EQ(r.job.outputFolder, "C:\\out\\report") << "kind " << kind;
    }
}

TEST(OutputResolution, WithoutAWindowAFolderEndingInTheSeparatorGetsASecond) {
    SlashPlatform platform;
    Records r(platform);
    // The input path stays unset, which shows that the name comes from sourceName here; a caller
    // must fill it in first.
    r.job.sourceName = "report.doc";
    r.job.outputFolder = "/out/";
    resolveBatchOutputFolder(r.context);
    EXPECT_EQ(r.job.outputFolder, "/out//report");
}

// A folder "named after the file" stays inside the folder it is put in, and keeps the
// name Windows would give it, the same on both systems.
TEST(OutputResolution, TheNamedFolderNeverLeavesTheOutputFolder) {
    // The last extension goes first, then each dot or space left at the end becomes an underscore:
    // "a. .b" becomes "a. " and then "a__". An empty rest becomes "_", as for ".profile". Without
    // this, "..." would leave "..", which names the parent folder.
    struct Case {
        const char* sourceName;
        const char* folderName;
    } const cases[] = {
        {"film.mkv", "film"},
        {"...zip", "__"},
        {"...", "__"},
        {"..", "_"},
        {".profile", "_"},
        {"end .x", "end_"},
        {"dots...bin", "dots__"},
        {"a. .b", "a__"},
        {"plain", "plain"},
        {"archive.tar.gz", "archive.tar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sourceName);
        // Checked alone first, so a failure shows whether the naming or the joining to a folder
        // broke.
        EXPECT_EQ(folderNameFor(c.sourceName), c.folderName);
        SlashPlatform slash;
        Records linux(slash);
        linux.job.sourceName = c.sourceName;
        linux.job.outputFolder = "/out";
        resolveBatchOutputFolder(linux.context);
        EXPECT_EQ(linux.job.outputFolder, std::string("/out/") + c.folderName);

        BackslashPlatform backslash;
        Records windows(backslash);
        windows.settings.destinationKind = DestinationKind::NamedFolder;
        windows.job.splitMode = true;
        // Only the path is given, since a split takes the source name from it.
        windows.job.inputPath = std::string("D:\\in\\") + c.sourceName;
        (void)resolveOutputFolder(windows.context, "C:\\Data");
        EXPECT_EQ(windows.job.outputFolder, std::string("C:\\Data\\") + c.folderName);
    }
}

}  // namespace
}  // namespace zarn
