// Between the interleaved raw line (R, G, B per pixel) and planes, and the table lookups.
#pragma once

#include <cstddef>
#include <cstdint>

#include "colour/channel_tables.h"
#include "colour/line_kernels.h"

namespace kuv {

// Each kernel works on count pixels; planes and raw line never overlap unless stated.
struct RawLineKernels {
  // raw -> three planes.
  void (*split)(const std::uint8_t* raw, PlaneTrio rgb, std::size_t count);
  // Three planes -> raw.
  void (*join)(ConstPlaneTrio rgb, std::uint8_t* raw, std::size_t count);
  // Three planes through the R, G and B tables -> raw.
  void (*joinThroughTables)(ConstPlaneTrio rgb, const ChannelTables& tables, std::uint8_t* raw,
                            std::size_t count);
  // The R, G and B tables on a raw line, in place.
  void (*rawThroughTables)(std::uint8_t* raw, const ChannelTables& tables, std::size_t count);
  // out[x] = table[in[x]]; out may be in.
  void (*planeThroughTable)(const std::uint8_t* in, const ChannelTable& table, std::uint8_t* out,
                            std::size_t count);
};

RawLineKernels rawLineKernels(VectorLevel level);

}  // namespace kuv
