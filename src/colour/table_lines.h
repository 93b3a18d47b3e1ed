// A channel table over whole lines of bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "colour/channel_tables.h"
#include "colour/line_kernels.h"

namespace kuv {

// out[x] = table[in[x]] for count bytes. out may be in itself, but no other overlap.
using TableLine = void (*)(const std::uint8_t* in, const ChannelTable& table, std::uint8_t* out,
                           std::size_t count);

// A plain loop at the baseline; byte shuffles of the table's 16-entry pieces with AVX2; the
// 128-entry byte permutes of AVX-512, two per 64 bytes, above that.
TableLine tableLine(VectorLevel level);

}  // namespace kuv
