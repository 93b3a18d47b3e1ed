// The lead bytes of a POSIX host: those of code page 932, for the Windows rules in tests. Its
// names are UTF-8, so text needs no conversion.
#include "host/code_page.h"

namespace kuv {

bool isHostLeadByte(std::uint8_t byte) {
  return isCodePage932LeadByte(byte);
}

std::string hostTextOfUtf8(std::string_view text) {
  return std::string(text);
}

std::string utf8OfHostText(std::string_view text) {
  return std::string(text);
}

}  // namespace kuv
