#include "ui/win32/wizard_property_sheet.h"

#include <memory>
#include <vector>

#include "ui/main_window.h"
#include "ui/renderer_wizard.h"
#include "ui/win32/win32_dialog_base.h"
#include "ui/win32/win32_dialog_template.h"
#include "ui/win32/win32_modal_dialogs.h"
#include "ui/win32/win32_text_fit.h"
#include "ui/win32/win32_window.h"
#include "ui/win32/wizard_entry.h"

namespace zarn::ui::win32 {

namespace {

struct SheetRun;

// Posted to a page behind the sheet's buttons: see keepFocusInSheet.
constexpr UINT kKeepFocusMessage = WM_APP + 1;

// One page of a run: its logic, the template the sheet builds it from, and, once the
// page exists, its window, tooltips and font.
class PageRun final : public DialogBase {
public:
    PageRun(SheetRun& sheet, WizardPage& logic, int index)
        : sheet_(sheet), logic_(logic), index_(index), dialogTemplate_(logic.table()) {}

    [[nodiscard]] const DialogTemplate& dialogTemplate() const { return dialogTemplate_; }
    [[nodiscard]] Win32Window* window() const { return window_.get(); }
    void setFont(HFONT font);

private:
    void onInit() override;
    void onCommand(int id) override;
    void onTimer(int timerId) override;
    void onFilesDropped(std::span<const std::string> paths) override;
    bool onNotify(const NMHDR& header, LRESULT& answer) override;
    void onDestroy() override { setFont(nullptr); }
    [[nodiscard]] LRESULT turnTo(int target, int ownMove);

    SheetRun& sheet_;
    WizardPage& logic_;
    int index_;
    DialogTemplate dialogTemplate_;
    std::unique_ptr<Win32Window> window_;
    HFONT font_ = nullptr;
};

// What the pages of one run ask of the sheet. The sheet's window is the parent of every
// page; it is recorded when a page is made and again whenever one becomes active.
struct SheetRun final : WizardSheet {
    HINSTANCE instance = nullptr;
    HWND sheet = nullptr;
    std::vector<std::unique_ptr<PageRun>> pages;
    // Set once the run is over: the notifications of closing windows reach no page.
    bool ended = false;

    void setWizardButtons(unsigned buttons) override {
        if (sheet == nullptr) return;
        PostMessageA(sheet, PSM_SETWIZBUTTONS, 0, buttons);
        HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        if (page != nullptr) PostMessageA(page, kKeepFocusMessage, 0, 0);
    }

    // Behind the buttons posted before it in the queue.
    void postNext() override {
        if (sheet != nullptr) PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    }

    void close() override {
        ended = true;
        if (sheet != nullptr) DestroyWindow(sheet);
    }

    void setItemFont(Window& page, int id, const FontSpec& font) override {
        for (auto& run : pages) {
            if (run->window() != &page) continue;
            const std::string face(font.face);
            HFONT made = CreateFontA(font.height, 0, 0, 0, font.weight, FALSE, FALSE, FALSE,
                                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                     DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
            if (made == nullptr) return;
            run->setFont(made);
            SendDlgItemMessageA(run->handle(), id, WM_SETFONT, reinterpret_cast<WPARAM>(made),
                                TRUE);
            if (const Control* control = run->window()->table().find(id)) {
                fitText(run->handle(), *control);
            }
        }
    }
};

// A button that the sheet switches off cannot keep the focus, and a sheet whose focus
// is nowhere hears no keys: Escape would not reach Cancel while a page's own controls are
// off (a rebuild on the first page). Once the sheet has set its buttons, the focus moves
// on to the next control that can take it, as Tab would; a focus that is fine stays.
void keepFocusInSheet(HWND sheet) {
    if (GetActiveWindow() != sheet) return;
    HWND focus = GetFocus();
    if (focus != nullptr && IsChild(sheet, focus) != FALSE && canTakeFocus(focus)) return;
    moveFocusOn(sheet, focus != nullptr && IsChild(sheet, focus) != FALSE ? focus : nullptr);
}

INT_PTR CALLBACK pageProcedure(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kKeepFocusMessage) {
        keepFocusInSheet(GetParent(page));
        return TRUE;
    }
    return DialogBase::pageProcedure(page, message, wParam, lParam);
}

// Tooltips of a page belong to it and go with it.
HWND makeTooltipWindow(HINSTANCE instance, HWND page) {
    return CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, page,
                           nullptr, instance, nullptr);
}

void PageRun::setFont(HFONT font) {
    if (font_ != nullptr) DeleteObject(font_);
    font_ = font;
}

void PageRun::onInit() {
    const DialogTable& table = logic_.table();
    sheet_.sheet = GetParent(handle());
    if ((table.style & kDialogAcceptsFiles) != 0) DragAcceptFiles(handle(), TRUE);
    fitTexts(handle(), table);
    window_ = std::make_unique<Win32Window>(handle(), table);
    window_->setTooltipWindow(makeTooltipWindow(sheet_.instance, handle()));
    logic_.onCreate(*window_, sheet_);
}

// A page hears of nothing before its window is made, and of nothing once the run is over.
void PageRun::onCommand(int id) {
    if (window_ && !sheet_.ended) logic_.onCommand(id);
}

void PageRun::onTimer(int timerId) {
    if (window_ && !sheet_.ended) logic_.onTimer(timerId);
}

void PageRun::onFilesDropped(std::span<const std::string> paths) {
    if (window_ && !sheet_.ended) logic_.onFilesDropped(paths);
}

// What a page answers to Next or Back. The sheet goes to the next (or previous) page by
// itself; any other page is selected here and the sheet's own move is refused.
LRESULT PageRun::turnTo(int target, int ownMove) {
    if (target == WizardPage::kStayOnPage) return -1;
    if (target == ownMove) return 0;
    SendMessageA(sheet_.sheet, PSM_SETCURSEL, static_cast<WPARAM>(target), 0);
    return -1;
}

bool PageRun::onNotify(const NMHDR& header, LRESULT& answer) {
    if (!window_ || sheet_.ended) return false;
    switch (header.code) {
        case PSN_SETACTIVE:
            sheet_.sheet = header.hwndFrom;
            logic_.onSetActive();
            break;
        case PSN_KILLACTIVE:
            logic_.onKillActive();
            break;
        case PSN_WIZNEXT:
            answer = turnTo(logic_.onWizardNext(), index_ + 1);
            break;
        case PSN_WIZBACK:
            answer = turnTo(logic_.onWizardBack(), index_ - 1);
            break;
        case PSN_QUERYCANCEL:
            // TRUE keeps the sheet open.
            answer = logic_.onQueryCancel() ? FALSE : TRUE;
            break;
        case PSN_WIZFINISH:
            logic_.onWizardFinish();
            sheet_.ended = true;
            break;
        case PSN_RESET:
            sheet_.ended = true;
            break;
        default:
            break;
    }
    return true;
}

}  // namespace

void Win32WizardSheets::runSheet(std::string_view caption, std::span<WizardPage* const> pages) {
    SheetRun run;
    run.instance = instance_;
    std::vector<HPROPSHEETPAGE> handles;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        auto page = std::make_unique<PageRun>(run, *pages[i], static_cast<int>(i));

        PROPSHEETPAGEA description{};
        description.dwSize = sizeof(description);
        description.dwFlags = PSP_DLGINDIRECT;
        description.hInstance = instance_;
        description.pResource = page->dialogTemplate().get();
        description.pfnDlgProc = pageProcedure;
        description.lParam = reinterpret_cast<LPARAM>(static_cast<DialogBase*>(page.get()));
        HPROPSHEETPAGE handle = CreatePropertySheetPageA(&description);
        if (handle == nullptr) {
            for (HPROPSHEETPAGE made : handles)
                DestroyPropertySheetPage(made);
            return;
        }
        handles.push_back(handle);
        run.pages.push_back(std::move(page));
    }

    const std::string title(caption);
    PROPSHEETHEADERA sheet{};
    sheet.dwSize = sizeof(sheet);
    sheet.dwFlags = PSH_WIZARD;
    sheet.hwndParent = nullptr;
    sheet.hInstance = instance_;
    sheet.pszCaption = title.c_str();
    sheet.nPages = static_cast<UINT>(handles.size());
    sheet.nStartPage = 0;
    sheet.phpage = handles.data();
    PropertySheetA(&sheet);
    run.ended = true;
}

std::unique_ptr<WizardRunner> makeWin32Wizard(JobContext context, const Folders& folders,
                                              ArgumentReader arguments) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    return std::make_unique<RendererWizard>(std::make_unique<Win32WizardSheets>(instance),
                                            std::make_unique<Win32ModalDialogs>(instance), context,
                                            folders, std::move(arguments));
}

}  // namespace zarn::ui::win32
