/*
 * Reads a recovery count from a field's text, so "12a3" gives 12 and "a3" gives 0.
 */
#include "ui/recovery_field.h"

#include <string>

#include "persist/settings_record.h"
#include "ui/window.h"

namespace zarn::ui {

std::uint32_t recoveryVolumesIn(Window& window, int id) {
    const std::string text = window.itemText(id);
    std::uint32_t volumes = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        volumes = volumes * 10 + static_cast<std::uint32_t>(c - '0');
        // Checked after each digit, so a long number stops at the cap.
        if (volumes > kMaxRecoveryVolumes) return kMaxRecoveryVolumes;
    }
    return volumes;
}

}  // namespace zarn::ui
