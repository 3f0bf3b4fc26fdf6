#include "engine/windows_names.h"

#include <array>
#include <string>

namespace zarn {

namespace {

bool equalsIgnoringCase(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i]) return false;
    }
    return true;
}

// The digits that follow COM and LPT in a device name: 0 to 9, and the superscripts one,
// two and three, in UTF-8 and as the single bytes of the Western code page that older
// writers used.
bool isDeviceNumber(std::string_view text) {
    if (text.size() == 1) {
        const auto c = static_cast<unsigned char>(text[0]);
        return (c >= '0' && c <= '9') || c == 0xB9 || c == 0xB2 || c == 0xB3;
    }
    return text == "\xC2\xB9" || text == "\xC2\xB2" || text == "\xC2\xB3";
}

bool isDeviceName(std::string_view stem) {
    for (const std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (equalsIgnoringCase(stem, device)) return true;
    }
    if (stem.size() < 4) return false;
    const std::string_view family = stem.substr(0, 3);
    return (equalsIgnoringCase(family, "COM") || equalsIgnoringCase(family, "LPT")) &&
           isDeviceNumber(stem.substr(3));
}

}  // namespace

bool isForbiddenWindowsName(std::string_view name) {
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20) return true;
        if (std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) return true;
    }
    // Windows reads the part before the first dot, less trailing blanks, as the device
    // name: "nul.txt" and "CON .log" are devices too.
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    return isDeviceName(stem);
}

}  // namespace zarn
