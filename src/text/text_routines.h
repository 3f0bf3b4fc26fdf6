#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zarn {

// Byte-string routines whose exact results show in file names, folder names and the
// windows. Lengths and positions count bytes. Paths use the separator of the target
// system, passed in: '\\' for the Windows program, '/' for the Linux one.

// Plain text routines.
// The count bytes of source from the 0-based index on; clipped to the text.
[[nodiscard]] std::string MidText(std::string_view source, std::size_t index, std::size_t count);
// The last n bytes of source (the whole text when n is larger).
[[nodiscard]] std::string RightText(std::string_view source, std::size_t n);
[[nodiscard]] std::string ReversedText(std::string_view source);
// A to Z become a to z; every other byte stays.
[[nodiscard]] std::string LowerCaseAscii(std::string_view text);
// 1-based position of pattern in text from position start on; 0 when absent, -1 when
// the pattern is at least as long as the text, -2 when start is out of range.
[[nodiscard]] std::int32_t FindText(std::int32_t start, std::string_view text,
                                    std::string_view pattern);
// The text with the first occurrence of find replaced.
[[nodiscard]] std::string ReplaceFirst(std::string_view text, std::string_view find,
                                       std::string_view replacement);

// Number routines.
[[nodiscard]] std::string DecimalText(std::int32_t value);
[[nodiscard]] std::string UnsignedDecimalText(std::uint32_t value);
// Zero-filled on the left to width digits; a value with more digits keeps them all.
[[nodiscard]] std::string PaddedDecimalText(std::int32_t value, std::size_t width);
// Decimal digits in groups of three joined by ", ": 1234567 gives "1, 234, 567".
[[nodiscard]] std::string GroupedNumberText(std::uint64_t value);

// Path routines.
// The text after the last separator; the whole path when it has none, ends with one,
// or has at most 2 bytes.
[[nodiscard]] std::string FileNamePart(std::string_view path, char separator);
// The path cut just after its last separator; unchanged without one.
[[nodiscard]] std::string FolderWithBackslash(std::string_view path, char separator);
// The path without its last separator and what follows ("C:\a.doc" gives "C:"). A
// path without a separator names a file in the current folder, which this gives as ".";
// a file directly under the root ("/a.doc") gives the root, the separator alone.
[[nodiscard]] std::string FolderPart(std::string_view path, char separator);
// The name cut just before its last "."; unchanged without one. The whole text is
// searched, so pass a name without its folder.
[[nodiscard]] std::string StripExtension(std::string_view name);

}  // namespace zarn
