// Random bytes on Windows: the system's preferred generator, which needs no algorithm handle.
#include <windows.h>
// windows.h first: bcrypt.h leans on its types.
#include <bcrypt.h>

#include "host/random_source.h"

namespace kuv {

bool fillFromRandomSource(std::span<std::uint8_t> bytes) {
  return bytes.size() <= 256 &&
         BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                         BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

}  // namespace kuv
