/*
 * Checks how the program registers itself for its segment files on Linux desktops and how it hands
 * documents to xdg-open. The first tests feed text and paths to helper functions that quote,
 * classify and merge without changing any files. The later ones run the system platform with HOME,
 * the XDG folders, TMPDIR or PATH pointing into a temporary folder and then read what was written
 * there. The variables have to be set before the platform call that uses them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "platform/platform.h"
#include "platform/posix/file_association.h"
#include "platform/posix/scoped_environment.h"
#include "support/temp_folder.h"

namespace zarn::testing {
namespace {

namespace fs = std::filesystem;

std::string textOf(const fs::path& path) {
    const auto bytes = readBytes(path.string());
    return {bytes.begin(), bytes.end()};
}

void writeText(const fs::path& path, const std::string& text) {
    writeBytes(path.string(), std::vector<std::uint8_t>(text.begin(), text.end()));
}

TEST(DesktopEntryQuoting, AnyPathSurvivesTheExecKey) {
    struct Case {
        const char* path;
        const char* quoted;
    };
    // Two layers of escaping meet here. Inside the quotes a backslash goes before a double quote,
    // dollar sign, backtick or backslash, and the entry format then doubles each backslash: $
    // becomes \\$ and one backslash becomes four. A newline is escaped by the second layer only,
    // so it has a single backslash. Percent signs are doubled because % starts a field code.
    const Case cases[] = {
        {"/usr/bin/zarn", R"("/usr/bin/zarn")"},
        {"/opt/My Tools/zarn", R"("/opt/My Tools/zarn")"},
        {"/opt/say \"hi\"/zarn", R"("/opt/say \\"hi\\"/zarn")"},
        {"/opt/$HOME/zarn", R"("/opt/\\$HOME/zarn")"},
        {"/opt/`id`/zarn", R"("/opt/\\`id\\`/zarn")"},
        {"/opt/back\\slash/zarn", R"("/opt/back\\\\slash/zarn")"},
        {"/opt/100%/zarn", R"("/opt/100%%/zarn")"},
        {"/opt/two\nlines/zarn", R"("/opt/two\nlines/zarn")"},
        {"", R"("")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(posix::quotedExecArgument(c.path), c.quoted);
    }
}

TEST(DesktopEntry, IsThePackagesEntryWithTheProgramsOwnPath) {
    const std::string packaged = textOf(fs::path(ZARN_SOURCE_DIR) / "packaging/linux/zarn.desktop");
    const std::string installedExec = "Exec=zarn %f\n";
    const std::size_t exec = packaged.find(installedExec);
    // Stops here when the line is missing, since replace would throw for a position of npos.
    ASSERT_NE(exec, std::string::npos) << "the packaged entry starts zarn from the search path";
    std::string expected = packaged;
    // Only the Exec line may differ; the rest must match the packaged file byte for byte, so a
    // change to one has to be made in the other.
    expected.replace(exec, installedExec.size(), "Exec=\"/opt/My Tools/zarn\" %f\n");
    EXPECT_EQ(posix::desktopEntryText("/opt/My Tools/zarn"), expected);
    EXPECT_EQ(posix::mimePackageText(),
              textOf(fs::path(ZARN_SOURCE_DIR) / "packaging/linux/zarn.xml"));
}

TEST(ProgramPlace, TemporaryFoldersAndBuildTreesAreNoPlaceToRegister) {
    const std::vector<std::string> temporary = {"/tmp", "/var/tmp", "/home/me/scratch"};
    const std::set<std::string> files = {"/home/me/zarn/build/CMakeCache.txt",
                                         "/srv/CMakeCache.txt"};
    // Answers from the set above, so the result does not depend on the machine's own folders.
    const auto exists = [&files](const std::string& path) { return files.count(path) != 0; };
    struct Case {
        const char* folder;
        posix::ProgramPlace place;
    };
    // Temporary folders match by whole path components, so /tmpfiles is not under /tmp. The build
    // cache is searched for upwards: /srv/tools/bin counts as a build tree because of the file two
    // levels above it.
    const Case cases[] = {
        {"/opt/zarn/", posix::ProgramPlace::Lasting},
        {"/home/me/Apps/Zarn/", posix::ProgramPlace::Lasting},
        {"/tmp/", posix::ProgramPlace::Temporary},
        {"/tmp/unzipped/zarn/", posix::ProgramPlace::Temporary},
        {"/var/tmp/x", posix::ProgramPlace::Temporary},
        {"/home/me/scratch/zarn/", posix::ProgramPlace::Temporary},
        {"/tmpfiles/zarn/", posix::ProgramPlace::Lasting},
        {"/home/me/zarn/build/src/app/", posix::ProgramPlace::BuildTree},
        {"/home/me/zarn/build/", posix::ProgramPlace::BuildTree},
        // The cache lies below this folder, not above it.
        {"/home/me/zarn/", posix::ProgramPlace::Lasting},
        {"/srv/tools/bin/", posix::ProgramPlace::BuildTree},
        {"", posix::ProgramPlace::Lasting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(posix::placeOfProgram(c.folder, temporary, exists), c.place);
    }
}

TEST(MimeAppsList, SegmentFilesGetTheProgramAsDefaultWithoutLosingOtherLines) {
    const std::string entry = "application/x-zarn-segment=zarn.desktop\n";
    struct Case {
        const char* name;
        std::string before;
        // Has no value when the list must stay as it is, so nothing needs writing.
        std::optional<std::string> after;
    };
    // The entry goes to the end of the defaults group, before the blank line that follows it. If
    // the group is missing, it is added after a blank line, and an unfinished last line gets its
    // newline first. An existing choice wins unless it is empty, in which case its line is
    // replaced. A line in the added associations group is no default.
    const Case cases[] = {
        {"no list yet", "", "[Default Applications]\n" + entry},
        {"other groups only", "[Added Associations]\ntext/plain=gedit.desktop;",
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n" + entry},
        {"defaults of other types",
         "[Default Applications]\ntext/html=firefox.desktop\n\n[Added "
         "Associations]\nimage/png=eog.desktop\n",
         "[Default Applications]\ntext/html=firefox.desktop\n" + entry +
             "\n[Added Associations]\nimage/png=eog.desktop\n"},
        {"already the default", "[Default Applications]\n" + entry, std::nullopt},
        {"the user chose another",
         "[Default Applications]\napplication/x-zarn-segment=other.desktop\n", std::nullopt},
        {"an empty choice",
         "[Default Applications]\napplication/x-zarn-segment=\ntext/html=f.desktop\n",
         "[Default Applications]\ntext/html=f.desktop\n" + entry},
        {"added association kept",
         "[Added Associations]\napplication/x-zarn-segment=other.desktop;\n[Default "
         "Applications]\n",
         "[Added Associations]\napplication/x-zarn-segment=other.desktop;\n[Default "
         "Applications]\n" +
             entry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(posix::withDefaultApplication(c.before), c.after);
    }
}

class Registration : public ::testing::Test {
protected:
    // Runs after the platform member has been created, so the platform must read these variables
    // at each call and not keep them from its construction. The data folder is left out on
    // purpose: registration has to create it.
    void SetUp() override {
        fs::create_directories(temp.path() / "home");
        environment.set("HOME", temp.file("home"));
        environment.set("XDG_CONFIG_HOME", temp.file("home/.config"));
        environment.set("XDG_DATA_HOME", temp.file("data"));
    }
    fs::path data() const { return temp.path() / "data"; }
    std::vector<std::string> namesUnder(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            names.push_back(fs::relative(entry.path(), folder).string());
        }
        // Directory iteration has no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder temp;
    ScopedEnvironment environment;
    std::unique_ptr<Platform> platform = makeSystemPlatform();
};

TEST_F(Registration, WritesTheDesktopEntryMimeTypeAndDefaultUnderTheDataHomeOnly) {
    platform->registerFileAssociation("/opt/My Tools/bin/");
    EXPECT_EQ(namesUnder(data()),
              (std::vector<std::string>{"applications", "applications/mimeapps.list",
                                        "applications/zarn.desktop", "mime", "mime/packages",
                                        "mime/packages/zarn.xml"}));
    // Nothing may appear in the home or configuration folder while the data home is set.
    EXPECT_TRUE(fs::is_empty(temp.path() / "home"));

    const std::string entry = textOf(data() / "applications" / "zarn.desktop");
    EXPECT_TRUE(entry.starts_with("[Desktop Entry]\n"));
    for (const char* line :
         {"Type=Application\n", "Name=Zarn\n", "Exec=\"/opt/My Tools/bin/zarn\" %f\n",
          "MimeType=application/x-zarn-segment;\n", "Icon=zarn\n", "Terminal=false\n"}) {
        EXPECT_NE(entry.find(line), std::string::npos) << line;
    }
    const std::string mime = textOf(data() / "mime" / "packages" / "zarn.xml");
    EXPECT_NE(mime.find("<mime-type type=\"application/x-zarn-segment\">"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.zrn\"/>"), std::string::npos);
    // Without this attribute the pattern matches file names in upper case as well.
    EXPECT_EQ(mime.find("case-sensitive"), std::string::npos);
    EXPECT_EQ(textOf(data() / "applications" / "mimeapps.list"),
              "[Default Applications]\napplication/x-zarn-segment=zarn.desktop\n");
}

TEST_F(Registration, AMovedProgramIsPickedUpAndAnUnchangedOneLeftAlone) {
    platform->registerFileAssociation("/opt/zarn/bin/");
    const auto desktop = data() / "applications" / "zarn.desktop";
    const auto before = platform->identityOf(desktop.string());
    platform->registerFileAssociation("/opt/zarn/bin/");
    EXPECT_EQ(platform->identityOf(desktop.string()), before) << "same text, file not rewritten";

    // A folder without a final slash must still give a correct path. An empty folder gives the
    // bare name, which is looked up on PATH.
    platform->registerFileAssociation("/usr/local/bin");
    EXPECT_NE(textOf(desktop).find("Exec=\"/usr/local/bin/zarn\" %f\n"), std::string::npos);
    platform->registerFileAssociation("");
    EXPECT_NE(textOf(desktop).find("Exec=\"zarn\" %f\n"), std::string::npos);
}

TEST_F(Registration, KeepsTheUsersOwnMimeApps) {
    fs::create_directories(data() / "applications");
    const std::string mine = "[Default Applications]\napplication/x-zarn-segment=mine.desktop\n";
    writeText(data() / "applications" / "mimeapps.list", mine);
    platform->registerFileAssociation("/opt/zarn/bin/");
    EXPECT_EQ(textOf(data() / "applications" / "mimeapps.list"), mine);
}

TEST_F(Registration, FailsSilentlyWhereNothingCanBeWritten) {
    // A plain file where the data folder should be makes creating anything below it fail.
    // Registration must neither throw, nor replace that file, nor turn to the home folder instead.
    writeText(data(), "not a folder");
    platform->registerFileAssociation("/opt/zarn/bin/");
    EXPECT_EQ(textOf(data()), "not a folder");
    EXPECT_TRUE(fs::is_empty(temp.path() / "home"));
}

TEST_F(Registration, ACopyInATemporaryFolderRegistersNothing) {
    fs::create_directories(temp.path() / "unpacked");
    // Makes the folder count as temporary, so the program below it must not even create the data
    // folder.
    environment.set("TMPDIR", temp.file("unpacked"));
    platform->registerFileAssociation(temp.file("unpacked") + "/zarn-1.5/");
    EXPECT_FALSE(fs::exists(data()));
}

TEST_F(Registration, WithoutXdgDataHomeItGoesUnderTheHomeFolder) {
    environment.clear("XDG_DATA_HOME");
    platform->registerFileAssociation("/opt/zarn/bin/");
    EXPECT_TRUE(
        fs::exists(temp.path() / "home" / ".local" / "share" / "applications" / "zarn.desktop"));
}

// xdg-open is looked up on PATH; a stand-in records the arguments it was given.
class OpenDocument : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(temp.path() / "bin");
        const fs::path script = temp.path() / "bin" / "xdg-open";
        // The script writes the argument count and then each argument on its own line. It writes
        // to a second name and renames it, so a waiting test does not find a half-written file.
        writeText(script,
                  "#!/bin/sh\n"
                  "printf '%s\\n' \"$#\" \"$@\" > \"" +
                      temp.file("args.tmp") +
                      "\"\n"
                      "mv \"" +
                      temp.file("args.tmp") + "\" \"" + temp.file("args") + "\"\n");
        fs::permissions(script, fs::perms::owner_all);
        environment.set("PATH", temp.file("bin") + ":/usr/bin:/bin");
    }
    std::string argumentsSeen() {
        // The helper may still be running when openDocument returns, so this polls for up to 10
        // seconds. The file is removed after reading so that a second call in the same test waits
        // for its own result.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(temp.path() / "args") && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const std::string seen = textOf(temp.path() / "args");
        fs::remove(temp.path() / "args");
        return seen;
    }

    TempFolder temp;
    ScopedEnvironment environment;
    std::unique_ptr<Platform> platform = makeSystemPlatform();
};

TEST_F(OpenDocument, PassesThePathAsOneArgumentNoShellReads) {
    const std::string path = temp.file("it's a \"$(touch pwned)\" `touch pwned`; ReadMe.htm");
    platform->openDocument(path);
    EXPECT_EQ(argumentsSeen(), "1\n" + path + "\n");
    EXPECT_FALSE(fs::exists(temp.path() / "pwned"));
    // A command run by a shell would create the file in the current folder, so that is checked as
    // well.
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(OpenDocument, RelativeNamesCannotPassForOptionsOrAddresses) {
    platform->openDocument("--help");
    // The leading ./ keeps xdg-open from reading the name as an option or a web address.
    EXPECT_EQ(argumentsSeen(), "1\n./--help\n");
    platform->openDocument("http://example.com");
    EXPECT_EQ(argumentsSeen(), "1\n./http://example.com\n");
}

TEST_F(OpenDocument, MissingHelperIsNoFailure) {
    // With no xdg-open to be found, the call only has to return without throwing or ending the
    // process.
    environment.set("PATH", temp.file("nowhere"));
    platform->openDocument("/tmp/ReadMe.htm");
    SUCCEED();
}

}  // namespace
}  // namespace zarn::testing
