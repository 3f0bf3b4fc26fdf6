#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zarn {

// Where the option reader sends a warning: one line, without the program's name and
// the word "warning", which the receiver puts in front.
using OptionWarnings = std::function<void(const std::string& line)>;

// The options the program knows, as a warning lists them.
inline constexpr std::string_view kKnownOptionsText = "/i= /o= /s= /r= /v= /q";

// The warning for argument n that matches no option; nothing for a first argument that
// may be a path for the window to load (anything that does not look like an option).
[[nodiscard]] std::optional<std::string> unknownArgumentWarning(std::uint32_t n,
                                                                std::string_view argument);

// The warning for an /s= value that is not taken as written: not a plain number of KB,
// or outside 2 ... 100000 KB. Says what the segment size will be instead.
[[nodiscard]] std::optional<std::string> segmentSizeWarning(std::string_view argument);

// The warning for an /r= value that is not a plain number of 0 to 99 volumes.
[[nodiscard]] std::optional<std::string> recoveryVolumesWarning(std::string_view argument);

// The warning for an argument that counts as /q without being written so (/quiet).
[[nodiscard]] std::optional<std::string> quietSpellingWarning(std::string_view argument);

}  // namespace zarn
