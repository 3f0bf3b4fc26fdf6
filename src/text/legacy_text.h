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

// The text with every control character replaced by '?': C0 (line ends too, unless
// keepLineEnds keeps '\n' and '\t'), DEL and C1, whether C1 comes as UTF-8 (U+0080 to
// U+009F) or, in a text that is not UTF-8, as single bytes. Texts from a set or a
// recovery file then cannot move a terminal's cursor, retitle it or fake a line.
[[nodiscard]] std::string textWithoutControls(std::string_view text, bool keepLineEnds);

}  // namespace zarn
