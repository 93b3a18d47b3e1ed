// Random bytes on POSIX hosts: getentropy, which blocks only until the kernel's pool is ready.
#include <unistd.h>

#include "host/random_source.h"

namespace kuv {

bool fillFromRandomSource(std::span<std::uint8_t> bytes) {
  return bytes.size() <= 256 && getentropy(bytes.data(), bytes.size()) == 0;
}

}  // namespace kuv
