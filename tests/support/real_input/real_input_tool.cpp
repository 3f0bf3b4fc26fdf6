// zarn-real-input: the real-input driver as a program, for the tests that cannot link the
// X libraries (the Win32 windows' tests, which run inside Wine). One command a run:
//     zarn-real-input [--done FILE] type TEXT
//     zarn-real-input [--done FILE] key CHORD...
//     zarn-real-input [--done FILE] click X Y
//     zarn-real-input [--done FILE] activate WINDOW
//     zarn-real-input [--done FILE] close WINDOW
// WINDOW is an X window id (decimal or 0x hex) or "title=TEXT". The exit code is 0 when
// every event was sent. A program started from Wine cannot wait for a host program's end,
// so with --done the tool writes "0" or "1" into FILE once it has finished.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/real_input/real_input.h"

namespace {

unsigned long windowOf(zarn::testing::RealInput& input, std::string_view name) {
    if (name.starts_with("title=")) return input.findWindow(name.substr(6));
    return std::strtoul(std::string(name).c_str(), nullptr, 0);
}

bool run(const std::vector<std::string>& words) {
    zarn::testing::RealInput input;
    if (!input.available() || words.empty()) return false;
    const std::string& command = words[0];
    if (command == "type" && words.size() == 2) return input.type(words[1]);
    if (command == "key" && words.size() >= 2) {
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (!input.key(words[i])) return false;
        }
        return true;
    }
    if (command == "click" && words.size() == 3)
        return input.click(std::atoi(words[1].c_str()), std::atoi(words[2].c_str()));
    if (command == "activate" && words.size() == 2)
        return input.activate(windowOf(input, words[1]));
    if (command == "close" && words.size() == 2) return input.close(windowOf(input, words[1]));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    std::string done;
    if (words.size() >= 2 && words[0] == "--done") {
        done = words[1];
        words.erase(words.begin(), words.begin() + 2);
    }
    const bool sent = run(words);
    if (!sent) std::fprintf(stderr, "zarn-real-input: could not send that\n");
    if (!done.empty()) {
        // Written whole under another name first, so that the waiting side never reads
        // half of it.
        const std::string partial = done + ".part";
        std::ofstream(partial) << (sent ? "0" : "1");
        std::rename(partial.c_str(), done.c_str());
    }
    return sent ? 0 : 1;
}
