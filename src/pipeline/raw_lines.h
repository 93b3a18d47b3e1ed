// Between the interleaved raw line (R, G, B per pixel) and planes, with the R, G, B tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "colour/channel_tables.h"
#include "colour/line_kernels.h"
#include "colour/table_lines.h"

namespace kuv {

// Each kernel works on count pixels; planes and raw line never overlap.
struct RawLineKernels {
  // raw -> three planes.
  void (*split)(const std::uint8_t* raw, PlaneTrio rgb, std::size_t count);
  // Three planes -> raw.
  void (*join)(ConstPlaneTrio rgb, std::uint8_t* raw, std::size_t count);
  // Three planes through the R, G and B tables -> raw, one pixel at a time.
  void (*joinThroughTables)(ConstPlaneTrio rgb, const ChannelTables& tables, std::uint8_t* raw,
                            std::size_t count);
  // The R, G and B tables on a raw line in place, one pixel at a time.
  void (*rawThroughTables)(std::uint8_t* raw, const ChannelTables& tables, std::size_t count);
};

RawLineKernels rawLineKernels(VectorLevel level);

// The R, G and B tables of a run, settled once: left out when all three are the identity;
// at the wider levels looked up a plane (or, when the three are one table, the whole raw
// line) at a time by the shuffling lookups, else one pixel at a time.
class RgbTableStage {
 public:
  RgbTableStage() = default;
  RgbTableStage(const ChannelTables& tables, VectorLevel level);

  // The tables on a raw line in place; `scratch` holds width bytes per plane.
  void onRawLine(std::uint8_t* raw, PlaneTrio scratch, std::size_t count) const;

  // Three planes through the tables into raw; the planes may be rewritten.
  void join(PlaneTrio rgb, std::uint8_t* raw, std::size_t count) const;

 private:
  enum class Kind { kNone, kShared, kSeparate };
  Kind kind_ = Kind::kNone;
  bool planeLookups_ = false;
  const ChannelTables* tables_ = nullptr;
  RawLineKernels raw_{};
  TableLine lookUp_ = nullptr;
};

}  // namespace kuv
