#include "ui/win32/win32_ui.h"

#include "ui/main_window_table.h"
#include "ui/win32/program_ui.h"
#include "ui/win32/win32_dialog_base.h"
#include "ui/win32/win32_dialog_template.h"
#include "ui/win32/win32_modal_dialogs.h"
#include "ui/win32/win32_text_fit.h"
#include "ui/win32/wizard_entry.h"

namespace zarn::ui::win32 {

namespace {

// The path of a hand-over from a later start (win32_hand_over.cpp in the platform): UTF-16
// of a bounded length, no NUL inside, in the program's code page once converted. False
// when the data is none of that.
bool handedPath(const COPYDATASTRUCT& data, std::string& path) {
    path.clear();
    if (data.cbData == 0) return true;
    if (data.lpData == nullptr || data.cbData % sizeof(wchar_t) != 0 ||
        data.cbData > kMaxHandedPathBytes) {
        return false;
    }
    const std::wstring wide(static_cast<const wchar_t*>(data.lpData),
                            data.cbData / sizeof(wchar_t));
    if (wide.find(L'\0') != std::wstring::npos) return false;
    const int size = static_cast<int>(wide.size());
    // A character the code page lacks would load another file than the one handed over;
    // UTF-8, the program's usual code page, has them all and takes no such check.
    BOOL lossy = FALSE;
    BOOL* const lossyCheck = GetACP() == CP_UTF8 ? nullptr : &lossy;
    const int needed =
        WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, lossyCheck);
    if (needed <= 0 || lossy != FALSE) return false;
    path.resize(static_cast<std::size_t>(needed));
    return WideCharToMultiByte(CP_ACP, 0, wide.data(), size, path.data(), needed, nullptr,
                               lossyCheck) == needed &&
           lossy == FALSE;
}

// The main window's messages, handed to its logic. The template names the class "Zarn",
// so the dialog manager creates the window with it and no dialog procedure. A close from
// the frame destroys the window without the Cancel command, once a running job has ended.
class MainWindowMessages final : public DialogBase {
public:
    explicit MainWindowMessages(WindowEvents& events) : events_(events) {}

private:
    void onCommand(int id) override { events_.onCommand(id); }
    void onTimer(int timerId) override { events_.onTimer(timerId); }
    void onFilesDropped(std::span<const std::string> paths) override {
        events_.onFilesDropped(paths);
    }
    bool onHorizontalScroll() override { return events_.onHorizontalScroll(); }
    bool onSystemCommand(int command) override { return events_.onSystemCommand(command); }
    bool onClose() override {
        // A running job is stopped first; the window closes once it has ended.
        if (!events_.onCloseRequest()) DestroyWindow(handle());
        return true;
    }
    void onSessionEnd() override { events_.onSessionEnd(); }
    void onDestroy() override { events_.onDestroy(); }
    LRESULT onCopyData(const COPYDATASTRUCT& data) override {
        if (data.dwData != kHandOverCopyDataTag) return 0;
        std::string path;
        if (!handedPath(data, path)) return static_cast<LRESULT>(HandOverReply::Refused);
        return static_cast<LRESULT>(events_.onHandOver(path));
    }

    WindowEvents& events_;
};

// A class that is already registered counts as success, so a second run in the same process can go
// on to create its window.
bool registerMainWindowClass(HINSTANCE instance) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = DialogBase::classProcedure;
    // The dialog manager keeps its own data in these extra bytes of a window; a class used for
    // dialogs must reserve them.
    windowClass.cbWndExtra = DLGWINDOWEXTRA;
    windowClass.hInstance = instance;
    windowClass.hIcon = static_cast<HICON>(
        LoadImageA(instance, MAKEINTRESOURCEA(kProgramIcon), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    // Windows takes a system colour in place of a brush when it is given as the colour's index
    // plus one.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kMainWindowClass;
    if (RegisterClassExA(&windowClass) != 0) return true;
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

Win32Ui::Win32Ui(HINSTANCE instance)
    : RendererUi(std::make_unique<Win32ModalDialogs>(instance)), instance_(instance) {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_UPDOWN_CLASS |
                     ICC_PROGRESS_CLASS;
    InitCommonControlsEx(&controls);
    // The folder browser's edit box needs the apartment model on this thread.
    oleStarted_ = SUCCEEDED(OleInitialize(nullptr));
}

std::unique_ptr<WizardRunner> Win32Ui::makeWizard(JobContext context, const Folders& folders,
                                                  ArgumentReader arguments) {
    return makeWin32Wizard(context, folders, std::move(arguments));
}

std::unique_ptr<ProgramUi> makeProgramUi() {
    return std::make_unique<Win32Ui>(GetModuleHandleA(nullptr));
}

Win32Ui::~Win32Ui() {
    // Each successful OleInitialize needs one matching OleUninitialize on the same thread; a
    // failed one must have none.
    if (oleStarted_) OleUninitialize();
}

DialogWindow* Win32Ui::makeMainWindow() {
    if (!registerMainWindowClass(instance_)) return nullptr;
    const DialogTable& table = mainDialogTable();
    const DialogTemplate dialogTemplate(table);
    HWND handle = CreateDialogIndirectParamA(instance_, dialogTemplate.get(), nullptr, nullptr, 0);
    if (handle == nullptr) return nullptr;
    fitTexts(handle, table);
    main_ = std::make_unique<Win32Window>(handle, table);
    return main_.get();
}

void Win32Ui::runMainLoop(MainWindow& main, Platform& /*platform*/) {
    // Later starts hand their paths over as messages to the window, which its class
    // receives (onCopyData above); the loop needs nothing more for them.
    HWND handle = main_->handle();
    MainWindowMessages messages(main);
    messages.attach(handle);
    main.onCreate();
    ShowWindow(handle, SW_SHOWNORMAL);

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (IsWindow(handle) && IsDialogMessageA(handle, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void Win32Ui::endMainLoop() {
    PostQuitMessage(0);
}

std::string Win32Ui::systemName() const {
    return operatingSystemName();
}

// RtlGetVersion is looked up at run time and gives the real version, where GetVersionEx may answer
// with an older one for a program without a matching manifest. Version 10.0 with build 19045
// becomes "Microsoft Windows 10.0 (build 19045)"; without an answer the bare name remains.
std::string operatingSystemName() {
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    auto getVersion = ntdll == nullptr
                          ? nullptr
                          : reinterpret_cast<RtlGetVersionFunction>(
                                reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    std::string name = "Microsoft Windows";
    if (getVersion != nullptr && getVersion(&version) == 0) {
        // Appended rather than added: GCC 12 takes " " + text for an overlapping copy.
        name.append(1, ' ')
            .append(std::to_string(version.dwMajorVersion))
            .append(1, '.')
            .append(std::to_string(version.dwMinorVersion))
            .append(" (build ")
            .append(std::to_string(version.dwBuildNumber))
            .append(1, ')');
    }
    using WineVersionFunction = const char*(CDECL*)();
    // Wine's ntdll exports this function and that of Windows does not, so finding it is the test
    // for Wine.
    auto wineVersion =
        ntdll == nullptr ? nullptr
                         : reinterpret_cast<WineVersionFunction>(
                               reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
    if (wineVersion != nullptr) name += std::string(" under Wine ") + wineVersion();
    return name;
}

}  // namespace zarn::ui::win32
