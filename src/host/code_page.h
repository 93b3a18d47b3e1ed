// The code page of the host's names: which bytes begin a double-byte character.
#pragma once

#include <cstdint>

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

}  // namespace kuv
