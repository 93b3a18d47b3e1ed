// The lead bytes of a POSIX host: those of code page 932, for the Windows rules in tests.
#include "files/code_page.h"
#include "files/file_names.h"

namespace kuv {

bool isHostLeadByte(std::uint8_t byte) {
  return isLeadByte(byte);
}

}  // namespace kuv
