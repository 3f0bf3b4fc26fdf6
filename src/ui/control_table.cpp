/*
 * Finds the radio group around an id in one pass, starting the list anew at each group start until
 * one closes the group that holds the id.
 */
#include "ui/control_table.h"

namespace zarn::ui {

std::vector<int> radioGroupOf(const DialogTable& table, int id) {
    std::vector<int> group;
    bool holdsId = false;
    for (const Control& control : table.controls) {
        if ((control.style & kStyleGroupStart) != 0) {
            if (holdsId) break;
            group.clear();
        }
        if (control.kind != ControlKind::AutoRadioButton) continue;
        group.push_back(control.id);
        if (control.id == id && id != kNoId) holdsId = true;
    }
    if (!holdsId) group.clear();
    return group;
}

}  // namespace zarn::ui
