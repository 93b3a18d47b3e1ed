// The lead bytes of the process's ANSI code page, read once, and text between it and UTF-8.
#include <windows.h>

#include <array>

#include "host/code_page.h"
#include "host/wide_names.h"

namespace kuv {
namespace {

using LeadBytes = std::array<bool, 256>;

LeadBytes leadBytesOfTheCodePage() {
  LeadBytes lead{};
  const UINT codePage = GetACP();
  CPINFO info{};
  for (std::size_t byte = 0; byte < lead.size(); ++byte) {
    lead[byte] = codePage == 932 ? isCodePage932LeadByte(static_cast<std::uint8_t>(byte)) : false;
  }
  if (codePage == 932 || !GetCPInfo(codePage, &info) || info.MaxCharSize < 2) {
    return lead;
  }
  // Other double-byte code pages list their lead bytes as ranges, ended by a 0 pair.
  for (std::size_t pair = 0; pair + 1 < MAX_LEADBYTES && info.LeadByte[pair] != 0; pair += 2) {
    for (unsigned byte = info.LeadByte[pair]; byte <= info.LeadByte[pair + 1]; ++byte) {
      lead[byte] = true;
    }
  }
  return lead;
}

std::wstring wideOf(UINT codePage, DWORD flags, std::string_view text) {
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), length);
  return wide;
}

}  // namespace

std::string hostTextOfUtf8(std::string_view text) {
  return ansiText(wideOf(CP_UTF8, 0, text));
}

std::string utf8OfHostText(std::string_view text) {
  // Without the flag, a byte that is no text of the code page becomes U+FFFD.
  const std::wstring wide = wideText(text).value_or(wideOf(CP_ACP, 0, text));
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

bool isHostLeadByte(std::uint8_t byte) {
  static const LeadBytes lead = leadBytesOfTheCodePage();
  return lead[byte];
}

}  // namespace kuv
