#include "ui/win32/win32_real_input.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ui/win32/win32_test_helpers.h"

namespace zarn::ui::win32 {

using namespace std::chrono_literals;

namespace {

// The host's path as Wine names it: the host's root is Z:.
std::string toolPath() {
    const char* path = std::getenv("ZARN_REAL_INPUT");
    std::string tool = path == nullptr ? std::string() : std::string(path);
    if (tool.starts_with("/")) tool = "Z:" + tool;
    for (char& c : tool) {
        if (c == '/') c = '\\';
    }
    return tool;
}

// One argument as the Windows command line quotes it: backslashes count as such except
// in front of a quote, where they and the quote are escaped.
std::string inQuotes(const std::string& word) {
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');
    return out + "\"";
}

// The host's name of a file of this system, which the host's program needs: Wine tells
// it; elsewhere there is none.
std::string hostPath(const std::filesystem::path& file) {
    using Convert = char*(__cdecl*)(const wchar_t*);
    const auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (convert == nullptr) return {};
    char* name = convert(file.wstring().c_str());
    if (name == nullptr) return {};
    std::string result(name);
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// A host program started from Wine runs on its own: its process handle says nothing about
// its end, so the tool writes its result into a file, which is awaited.
bool runTool(const std::string& arguments) {
    const std::string tool = toolPath();
    if (tool.empty()) return false;
    static std::atomic<int> serial{0};
    const std::filesystem::path done = std::filesystem::temp_directory_path() /
                                       ("zarn-real-input-" + std::to_string(GetCurrentProcessId()) +
                                        "-" + std::to_string(serial++) + ".done");
    std::filesystem::remove(done);
    const std::string hostDone = hostPath(done);
    if (hostDone.empty()) return false;
    std::string command = inQuotes(tool) + " --done " + inQuotes(hostDone) + " " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return false;
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    std::string result;
    waitFor(
        [&] {
            std::ifstream in(done);
            return static_cast<bool>(in >> result);
        },
        20s);
    std::filesystem::remove(done);
    // Let the window's thread take what came in.
    std::this_thread::sleep_for(50ms);
    return result == "0";
}

unsigned long xWindowOf(HWND window) {
    HWND top = GetAncestor(window, GA_ROOT);
    return static_cast<unsigned long>(
        reinterpret_cast<ULONG_PTR>(GetPropA(top, "__wine_x11_whole_window")));
}

}  // namespace

bool realInputAvailable() {
    const std::string tool = toolPath();
    return !tool.empty() && std::filesystem::exists(tool);
}

bool realType(const std::string& text) {
    return runTool("type " + inQuotes(text));
}

bool realKey(const std::string& chord) {
    return runTool("key " + inQuotes(chord));
}

bool realClick(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    RECT r{};
    if (control == nullptr || !GetWindowRect(control, &r)) return false;
    return runTool("click " + std::to_string((r.left + r.right) / 2) + " " +
                   std::to_string((r.top + r.bottom) / 2));
}

bool realActivate(HWND window) {
    const unsigned long x = xWindowOf(window);
    return x != 0 && runTool("activate " + std::to_string(x)) &&
           waitFor([&] { return GetForegroundWindow() == GetAncestor(window, GA_ROOT); }, 5s);
}

bool realClose(HWND window) {
    const unsigned long x = xWindowOf(window);
    return x != 0 && runTool("close " + std::to_string(x));
}

bool realTypeInto(HWND dialog, int id, const std::string& text) {
    if (!realClick(dialog, id)) return false;
    if (!waitFor([&] { return focusOf(dialog) == GetDlgItem(dialog, id); }, 5s)) return false;
    return realKey("ctrl+a") && realKey("BackSpace") && realType(text);
}

}  // namespace zarn::ui::win32
