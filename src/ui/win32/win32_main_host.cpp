/*
 * Carries out the main window's requests that need Win32 directly: the file and folder dialogs,
 * the system menu, button icons and the tooltip window. The methods take the renderer-neutral
 * Window and reach the system window through handleOf or a cast to Win32Window. Both choosers
 * return an empty optional when no usable path results.
 */
#include "ui/renderer_main_host.h"

#include <vector>

#include "ui/main_window.h"
#include "ui/win32/win32_modal_dialogs.h"
#include "ui/win32/win32_window.h"

namespace zarn::ui {

namespace {

// The paths of the common dialogs fit the program's 600-byte texts.
constexpr std::size_t kPathBuffer = kMaxFieldText + 1;

}  // namespace

std::optional<std::string> RendererMainWindowHost::chooseFileToOpen(
    Window& owner, std::string_view initialPath, std::span<const FileFilter> filters) {
    // Pairs of texts ending in NUL, and one more NUL after the last pair.
    std::string filter;
    // The system reads pairs until it meets an empty text, as in "Programs", NUL, "*.exe", NUL,
    // NUL. The std::string keeps these inner NULs because they are appended by push_back.
    for (const FileFilter& entry : filters) {
        filter.append(entry.name).push_back('\0');
        filter.append(entry.pattern).push_back('\0');
    }
    filter.push_back('\0');
    std::vector<char> path(kPathBuffer, '\0');
    // copy writes no terminator; the zero-filled buffer supplies it, and the limit of
    // kMaxFieldText leaves the last byte untouched. The same buffer then receives the chosen path.
    initialPath.copy(path.data(), std::min(initialPath.size(), kMaxFieldText));

    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = win32::handleOf(&owner);
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.Flags =
        OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_LONGNAMES | OFN_EXPLORER;
    // False covers both a cancel and an error, so callers cannot tell them apart.
    if (!GetOpenFileNameA(&dialog)) return std::nullopt;
    return std::string(path.data());
}

std::optional<std::string> RendererMainWindowHost::browseForFolder(Window& owner,
                                                                   std::string_view title) {
    // A string_view need not end in NUL, so the title is copied to get a C string.
    const std::string titleText(title);
    BROWSEINFOA browse{};
    browse.hwndOwner = win32::handleOf(&owner);
    browse.pidlRoot = nullptr;
    browse.lpszTitle = titleText.c_str();
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_EDITBOX;
    LPITEMIDLIST chosen = SHBrowseForFolderA(&browse);
    if (chosen == nullptr) return std::nullopt;
    std::vector<char> path(MAX_PATH > kPathBuffer ? MAX_PATH : kPathBuffer, '\0');
    const BOOL found = SHGetPathFromIDListA(chosen, path.data());
    // The shell allocated the item list and the caller must free it; doing so before testing found
    // covers the failing path too.
    CoTaskMemFree(chosen);
    if (!found) return std::nullopt;
    std::string result(path.data());
    if (result.size() > kMaxFieldText) result.resize(kMaxFieldText);
    return result;
}

void RendererMainWindowHost::resetSystemMenu(Window& owner, int command, std::string_view text) {
    HWND window = win32::handleOf(&owner);
    // TRUE drops the window's modified menu and restores the standard one, so repeated calls do
    // not pile up items. That call returns no menu, hence the second one with FALSE, which gives a
    // copy that can be changed.
    GetSystemMenu(window, TRUE);
    HMENU menu = GetSystemMenu(window, FALSE);
    if (menu == nullptr) return;
    const std::string item(text);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(command), item.c_str());
}

void RendererMainWindowHost::setButtonIcon(Window& owner, int id, int iconId) {
    HANDLE icon = LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(iconId), IMAGE_ICON, 16,
                             16, LR_DEFAULTCOLOR);
    if (icon != nullptr) {
        SendDlgItemMessageA(win32::handleOf(&owner), id, BM_SETIMAGE, IMAGE_ICON,
                            reinterpret_cast<LPARAM>(icon));
    }
}

void RendererMainWindowHost::createTooltipWindow(Window& owner) {
    auto* window = dynamic_cast<win32::Win32Window*>(&owner);
    // One tooltip window is enough per main window, so a repeated call does nothing, nor does one
    // for a window of another renderer.
    if (window == nullptr || window->tooltipWindow() != nullptr) return;
    HWND tooltips =
        CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                        nullptr, GetModuleHandleA(nullptr), nullptr);
    window->setTooltipWindow(tooltips);
}

}  // namespace zarn::ui
