// The lead bytes of a POSIX host: those of code page 932, for the Windows rules in tests.
#include "host/code_page.h"

namespace kuv {

bool isHostLeadByte(std::uint8_t byte) {
  return isCodePage932LeadByte(byte);
}

}  // namespace kuv
