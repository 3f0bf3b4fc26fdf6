#pragma once

#include <string>
#include <string_view>

namespace zarn {

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing
// past U+10FFFF).
[[nodiscard]] bool isValidUtf8(std::string_view bytes);

// A text read from a segment header, as this program's UTF-8. Older writers stored the
// texts in the Windows-1252 code page; a text that is not valid UTF-8 comes from one of
// them and is converted. Valid UTF-8, plain ASCII included, is kept byte for byte.
[[nodiscard]] std::string headerTextAsUtf8(std::string_view bytes);

}  // namespace zarn
