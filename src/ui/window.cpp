/*
 * Reads and writes whole numbers in the text fields of a window, going through itemText and
 * setItemText alone.
 */
#include "ui/window.h"

#include <string>

#include "text/text_routines.h"

namespace zarn {

// Spaces around the number are ignored: " 42 " gives 42. An empty field, any other character, as
// in "4 2" or "-5", and a value above 4294967295 all give 0.
std::uint32_t fieldNumber(const Window& window, int id) {
    const std::string text = window.itemText(id);
    std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) return 0;
    std::size_t end = text.find_last_not_of(' ') + 1;
    std::uint64_t value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so value cannot overflow its 64 bits however long the text is.
        if (value > 0xFFFFFFFFu) return 0;
    }
    return static_cast<std::uint32_t>(value);
}

void setFieldNumber(Window& window, int id, std::uint32_t value) {
    window.setItemText(id, std::to_string(value));
}

// Writes only on a difference, so " 7" is rewritten as "7" but an equal text keeps its caret.
void showFieldNumber(Window& window, int id, std::uint32_t value) {
    const std::string text = std::to_string(value);
    if (window.itemText(id) != text) window.setItemText(id, text);
}

void setGroupedNumber(Window& window, int id, std::uint64_t value) {
    window.setItemText(id, groupedNumberText(value));
}

}  // namespace zarn
