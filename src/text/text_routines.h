#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zarn {

// Byte-string routines whose exact results show in file names, folder names and the
// windows. Lengths and positions count bytes. Paths use the separator of the target
// system, passed in: '\\' for the Windows program, '/' for the Linux one.

// Plain text routines.
// The last n bytes of source (the whole text when n is larger).
[[nodiscard]] std::string rightText(std::string_view source, std::size_t n);
// A to Z become a to z; every other byte stays.
[[nodiscard]] std::string lowerCaseAscii(std::string_view text);
// Number routines.
[[nodiscard]] std::string unsignedDecimalText(std::uint32_t value);
// Zero-filled on the left to width digits; a value with more digits keeps them all.
[[nodiscard]] std::string paddedDecimalText(std::int32_t value, std::size_t width);
// Decimal digits in groups of three joined by ", ": 1234567 gives "1, 234, 567".
[[nodiscard]] std::string groupedNumberText(std::uint64_t value);

// Path routines.
// The text after the last separator; the whole path when it has none, ends with one,
// or has at most 2 bytes.
[[nodiscard]] std::string fileNamePart(std::string_view path, char separator);
// The path cut just after its last separator; unchanged without one.
[[nodiscard]] std::string folderWithSeparator(std::string_view path, char separator);
// The path without its last separator and what follows ("C:\a.doc" gives "C:"). A
// path without a separator names a file in the current folder, which this gives as ".";
// a file directly under the root ("/a.doc") gives the root, the separator alone.
[[nodiscard]] std::string folderPart(std::string_view path, char separator);
// The name cut just before its last "."; unchanged without one. The whole text is
// searched, so pass a name without its folder.
[[nodiscard]] std::string stripExtension(std::string_view name);

}  // namespace zarn
