// The lead bytes of the process's ANSI code page, read once.
#include <windows.h>

#include <array>

#include "host/code_page.h"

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

}  // namespace

bool isHostLeadByte(std::uint8_t byte) {
  static const LeadBytes lead = leadBytesOfTheCodePage();
  return lead[byte];
}

}  // namespace kuv
