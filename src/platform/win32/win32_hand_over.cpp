// A later start hands its path to the running copy's main window, found by its class,
// as a WM_COPYDATA message; the window procedure answers with a HandOverReply. The path
// travels in UTF-16, so that no code page stands between the two processes.

#include <string>

#include "platform/win32/win32_platform_state.h"

namespace zarn {

namespace {

// The class the main window registers; the window of a copy that takes no hand-overs
// answers 0, which reads as no answer.
constexpr const char* kMainWindowClass = "Zarn";
// How long a later start waits for the window to answer.
constexpr UINT kAnswerMilliseconds = 5000;

// The running copy works in a folder of its own: a relative path is made whole here.
std::string fullPath(std::string_view path) {
    const std::string given(path);
    const DWORD needed = GetFullPathNameA(given.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return given;
    std::string whole(needed, '\0');
    const DWORD got = GetFullPathNameA(given.c_str(), needed, whole.data(), nullptr);
    if (got == 0 || got >= needed) return given;
    whole.resize(got);
    return whole;
}

// False when the text is not valid in the code page the program's texts use.
bool toWide(const std::string& text, std::wstring& wide) {
    wide.clear();
    if (text.empty()) return true;
    const int size = static_cast<int>(text.size());
    const int needed =
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (needed <= 0) return false;
    wide.resize(static_cast<std::size_t>(needed));
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(),
                               needed) == needed;
}

}  // namespace

HandOverReply SystemPlatform::handOverToRunningCopy(std::string_view path) {
    HWND window = FindWindowA(kMainWindowClass, nullptr);
    if (window == nullptr) return HandOverReply::NoAnswer;
    std::wstring wide;
    if (!toWide(path.empty() ? std::string() : fullPath(path), wide)) {
        return HandOverReply::Refused;
    }
    if (wide.size() * sizeof(wchar_t) > kMaxHandedPathBytes) return HandOverReply::Refused;
    // The window comes to the front when it takes the path, which the system allows only
    // when the foreground process, this one, lets it.
    DWORD owner = 0;
    if (GetWindowThreadProcessId(window, &owner) != 0) (void)AllowSetForegroundWindow(owner);
    COPYDATASTRUCT data{};
    data.dwData = kHandOverCopyDataTag;
    data.cbData = static_cast<DWORD>(wide.size() * sizeof(wchar_t));
    data.lpData = wide.empty() ? nullptr : wide.data();
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                            SMTO_ABORTIFHUNG | SMTO_BLOCK, kAnswerMilliseconds, &answer) == 0) {
        return HandOverReply::NoAnswer;
    }
    return handOverReplyFrom(answer);
}

// The main window's class receives the hand-overs here, in its window procedure.
bool SystemPlatform::receiveHandOvers(HandOverTaker take) {
    (void)take;
    return false;
}

}  // namespace zarn
