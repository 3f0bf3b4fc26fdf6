#pragma once

#include <cstdint>
#include <vector>

#include "ui/control_table.h"
#include "ui/win32/win32_headers.h"

namespace zarn::ui::win32 {

// An in-memory dialog template (DLGTEMPLATE and its items) built from a control table,
// for CreateDialogIndirectParamA and DialogBoxIndirectParamA. The words are kept
// DWORD-aligned, as the dialog manager requires.
class DialogTemplate {
public:
    explicit DialogTemplate(const DialogTable& table);
    [[nodiscard]] const DLGTEMPLATE* get() const {
        return reinterpret_cast<const DLGTEMPLATE*>(words_.data());
    }

private:
    std::vector<WORD> words_;
};

// The window styles of one control, and its window class name, as the renderer creates it.
[[nodiscard]] DWORD controlStyle(const Control& control);
[[nodiscard]] const char* controlClass(ControlKind kind);

}  // namespace zarn::ui::win32
