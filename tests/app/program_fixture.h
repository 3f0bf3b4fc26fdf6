#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program.h"
#include "app/terminal_screen.h"
#include "fake_terminal.h"
#include "support/failing_platform.h"
#include "support/fake_ports.h"
#include "support/temp_folder.h"

namespace zarn::testing {

// A program with fake ports whose folders all lie in one temporary folder, "$T" in the
// arguments:
//   bin/zarn         the program file (never written; only its folder counts)
//   config/          the user data root
//   desktop/         the Desktop folder
class ProgramFixture {
public:
    explicit ProgramFixture(std::vector<std::string> arguments, bool errorIsTerminal = false,
                            bool canAsk = false)
        : terminal(errorIsTerminal, canAsk),
          screen(terminal),
          argumentVector(withProgramName(std::move(arguments), temp.path().string())),
          program(platform, notices, screen, argumentVector) {
        std::filesystem::create_directories(temp.path() / "bin");
        std::filesystem::create_directories(temp.path() / "config");
        std::filesystem::create_directories(temp.path() / "desktop");
        PlaceOverrides places;
        places.programFilePath = file("bin/zarn");
        places.userDataRoot = temp.file("config");
        places.desktopFolder = temp.file("desktop");
        places.installedShareFolder = "";
        places.removableMedia = false;
        platform.setPlaces(places);
        platform.skipSleeping();
    }

    // A path in the test folder with the system's own separators, as the program
    // builds its paths; name may use "/" between folders.
    [[nodiscard]] std::string file(const std::string& name) const {
        return (temp.path() / name).make_preferred().string();
    }
    // The same for a folder, ending in the separator.
    [[nodiscard]] std::string folder(const std::string& name) const {
        return file(name) + static_cast<char>(std::filesystem::path::preferred_separator);
    }

    TempFolder temp;
    FailingPlatform platform;
    ScriptedNotices notices;
    FakeTerminal terminal;
    TerminalScreen screen;
    ArgumentVector argumentVector;
    Program program;

private:
    static std::vector<std::string> withProgramName(std::vector<std::string> arguments,
                                                    const std::string& folder) {
        for (std::string& argument : arguments) {
            const auto at = argument.find("$T");
            if (at == std::string::npos) continue;
            // What follows the folder is a path too, in the system's separators.
            std::string rest = argument.substr(at + 2);
            for (char& c : rest) {
                if (c == '/') c = static_cast<char>(std::filesystem::path::preferred_separator);
            }
            argument = argument.substr(0, at) + folder + rest;
        }
        arguments.insert(arguments.begin(), "zarn");
        return arguments;
    }
};

// The bytes of a settings file holding these seven values.
inline std::vector<std::uint8_t> settingsFileWith(std::initializer_list<std::uint32_t> words) {
    std::vector<std::uint8_t> bytes = {'Z', 'A', 'R', 'N', '1', '5', '0', '0'};
    for (std::uint32_t w : words) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    }
    bytes.resize(58, 0);
    return bytes;
}

// Segment files of a folder, in name order.
inline std::vector<std::string> segmentFilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 4 && name.substr(name.size() - 4) == ".zrn") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace zarn::testing
