#include "ui/win32/wizard_property_sheet.h"

#include <memory>
#include <vector>

#include "ui/main_window.h"
#include "ui/win32/win32_dialog_template.h"
#include "ui/win32/win32_window.h"
#include "ui/win32/wizard_entry.h"

namespace zarn::ui::win32 {

namespace {

struct SheetRun;

// One page of a run: its logic, the template the sheet builds it from, and, once the
// page exists, its window, tooltips and font.
struct PageRun {
    SheetRun* sheet = nullptr;
    WizardPage* logic = nullptr;
    int index = 0;
    std::unique_ptr<DialogTemplate> dialogTemplate;
    std::unique_ptr<Win32Window> window;
    HFONT font = nullptr;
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
        if (sheet != nullptr) PostMessageA(sheet, PSM_SETWIZBUTTONS, 0, buttons);
    }

    void close() override {
        ended = true;
        if (sheet != nullptr) DestroyWindow(sheet);
    }

    void setItemFont(Window& page, int id, const FontSpec& font) override {
        for (auto& run : pages) {
            if (run->window.get() != &page) continue;
            const std::string face(font.face);
            HFONT made = CreateFontA(font.height, 0, 0, 0, font.weight, FALSE, FALSE, FALSE,
                                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                     DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
            if (made == nullptr) return;
            if (run->font != nullptr) DeleteObject(run->font);
            run->font = made;
            SendDlgItemMessageA(run->window->handle(), id, WM_SETFONT,
                                reinterpret_cast<WPARAM>(made), TRUE);
        }
    }
};

// The control kinds have no radio button: the tables mark radio buttons on check boxes,
// and each becomes an auto radio button here, with the groups of the table, before the
// page's logic sees it.
void makeRadioButtons(HWND page, const DialogTable& table) {
    for (const Control& control : table.controls) {
        HWND item = GetDlgItem(page, control.id);
        if (control.id == kNoId || item == nullptr) continue;
        if ((control.style & kStyleRadioButton) != 0) {
            SendMessageA(item, BM_SETSTYLE, BS_AUTORADIOBUTTON, FALSE);
        }
        if ((control.style & kStyleGroupStart) != 0) {
            SetWindowLongPtrA(item, GWL_STYLE, GetWindowLongPtrA(item, GWL_STYLE) | WS_GROUP);
        }
    }
}

// Tooltips of a page belong to it and go with it.
HWND makeTooltipWindow(HINSTANCE instance, HWND page) {
    return CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, page,
                           nullptr, instance, nullptr);
}

std::vector<std::string> droppedPaths(HDROP drop) {
    std::vector<std::string> paths;
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char path[kMaxFieldText + 1] = {};
        DragQueryFileA(drop, i, path, sizeof(path));
        paths.emplace_back(path);
    }
    DragFinish(drop);
    return paths;
}

// What a page answers to Next or Back. The sheet goes to the next (or previous) page by
// itself; any other page is selected here and the sheet's own move is refused.
LRESULT turnTo(PageRun& run, int target, int ownMove) {
    if (target == WizardPage::kStayOnPage) return -1;
    if (target == ownMove) return 0;
    SendMessageA(run.sheet->sheet, PSM_SETCURSEL, static_cast<WPARAM>(target), 0);
    return -1;
}

LRESULT notify(PageRun& run, const NMHDR& header) {
    WizardPage& logic = *run.logic;
    switch (header.code) {
        case PSN_SETACTIVE:
            run.sheet->sheet = header.hwndFrom;
            logic.onSetActive();
            return 0;
        case PSN_KILLACTIVE:
            logic.onKillActive();
            return FALSE;
        case PSN_WIZNEXT:
            return turnTo(run, logic.onWizardNext(), run.index + 1);
        case PSN_WIZBACK:
            return turnTo(run, logic.onWizardBack(), run.index - 1);
        case PSN_WIZFINISH:
            logic.onWizardFinish();
            run.sheet->ended = true;
            return FALSE;
        case PSN_RESET:
            run.sheet->ended = true;
            return 0;
        default:
            return 0;
    }
}

INT_PTR CALLBACK pageProcedure(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
        auto* run = reinterpret_cast<PageRun*>(sheetPage->lParam);
        SetWindowLongPtrA(page, DWLP_USER, reinterpret_cast<LONG_PTR>(run));
        const DialogTable& table = run->logic->table();
        run->sheet->sheet = GetParent(page);
        makeRadioButtons(page, table);
        if ((table.style & kDialogAcceptsFiles) != 0) DragAcceptFiles(page, TRUE);
        run->window = std::make_unique<Win32Window>(page, table);
        run->window->setTooltipWindow(makeTooltipWindow(run->sheet->instance, page));
        run->logic->onCreate(*run->window, *run->sheet);
        return TRUE;
    }
    auto* run = reinterpret_cast<PageRun*>(GetWindowLongPtrA(page, DWLP_USER));
    if (run == nullptr || !run->window) return FALSE;
    switch (message) {
        case WM_COMMAND:
            if (!run->sheet->ended) run->logic->onCommand(LOWORD(wParam));
            return TRUE;
        case WM_DROPFILES: {
            const std::vector<std::string> paths = droppedPaths(reinterpret_cast<HDROP>(wParam));
            if (!run->sheet->ended) run->logic->onFilesDropped(paths);
            return TRUE;
        }
        case WM_NOTIFY:
            if (run->sheet->ended) return FALSE;
            SetWindowLongPtrA(page, DWLP_MSGRESULT,
                              notify(*run, *reinterpret_cast<const NMHDR*>(lParam)));
            return TRUE;
        case WM_DESTROY:
            SetWindowLongPtrA(page, DWLP_USER, 0);
            if (run->font != nullptr) DeleteObject(run->font);
            run->font = nullptr;
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

void Win32WizardSheets::runSheet(std::string_view caption, std::span<WizardPage* const> pages) {
    SheetRun run;
    run.instance = instance_;
    std::vector<HPROPSHEETPAGE> handles;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        auto page = std::make_unique<PageRun>();
        page->sheet = &run;
        page->logic = pages[i];
        page->index = static_cast<int>(i);
        page->dialogTemplate = std::make_unique<DialogTemplate>(pages[i]->table());

        PROPSHEETPAGEA description{};
        description.dwSize = sizeof(description);
        description.dwFlags = PSP_DLGINDIRECT;
        description.hInstance = instance_;
        description.pResource = page->dialogTemplate->get();
        description.pfnDlgProc = pageProcedure;
        description.lParam = reinterpret_cast<LPARAM>(page.get());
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
    return std::make_unique<Win32Wizard>(GetModuleHandleA(nullptr), context, folders,
                                         std::move(arguments));
}

}  // namespace zarn::ui::win32
