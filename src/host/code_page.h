// The code page of the host's names: which bytes begin a double-byte character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kuv {

// True when `byte` begins a double-byte character in this process's names. Windows: the
// lead bytes of the ANSI code page (code page 932: exactly 0x81..0x9F and 0xE0..0xFC, as
// on DOS; a single-byte code page: none). A POSIX host has no such code page and answers
// as code page 932, so that the Windows rules read alike in the tests of both builds.
bool isHostLeadByte(std::uint8_t byte);

// The lead bytes of code page 932 (Shift-JIS), which DOS names use too: 0x81..0x9F and
// 0xE0..0xFC.
constexpr bool isCodePage932LeadByte(std::uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// UTF-8 text (a web page's) in the bytes of the host's names and files. POSIX: as it is, as
// names are UTF-8 there. Windows: in the ANSI code page exactly, a character that the code
// page lacks becoming "?", so that such a name names no file (host/wide_names.h).
std::string hostTextOfUtf8(std::string_view text);

// The bytes of the host's names and files in UTF-8. POSIX: as they are. Windows: from the ANSI
// code page; a byte that is no text of it becomes U+FFFD.
std::string utf8OfHostText(std::string_view text);

}  // namespace kuv
