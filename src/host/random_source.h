// The host's own source of random bytes, fit for secrets: getentropy on POSIX hosts,
// BCryptGenRandom (the system's preferred generator) on Windows.
#pragma once

#include <cstdint>
#include <span>

namespace kuv {

// Fills `bytes` (at most 256 of them) from the host's random source; false when it gives none,
// and then `bytes` holds nothing to keep.
bool fillFromRandomSource(std::span<std::uint8_t> bytes);

}  // namespace kuv
