// 3 x 3 operations on the value plane: pre-smoothing, rank selection, weighted operator.
#pragma once

#include <array>
#include <cstdint>

#include "colour/coefficient_sets.h"
#include "pipeline/line_window.h"

namespace kuv {

struct MaskSettings {
  bool preSmooth = false;
  bool rankSelect = false;
  int rank = 5;  // 1 (maximum) .. 9 (minimum)
  bool useOperator = false;
  bool absoluteOperator = false;
};

// Positions 1..9 in reading order: above x-1, x, x+1; current ...; below ....
using Neighbourhood = std::array<std::uint8_t, 9>;

// The nine values around column x (0..width-1) of the current line; edge
// elements stand in for columns -1 and width.
Neighbourhood neighbourhoodAt(const PlaneRing& valueRing, int x);

// below[x+1] := (current[x] + current[x+1] + below[x] + below[x+1]) / 4, in place
// (x is the image column; buffer element x+1). At x = width-1 this rewrites
// the right edge element; columns -1 and 0 of below are never touched.
void smoothBelow(PlaneRing& valueRing, int x);

// The rank-th largest of the nine (1 maximum, 5 median, 9 minimum); a rank
// outside 1..9 is taken as the nearer end.
std::uint8_t selectRank(const Neighbourhood& values, int rank);

// Weighted sum formed exactly in 64 bits, divided by D (truncating), plus the
// bias, absolute value when asked, clamped to 0..255. Never wraps.
std::uint8_t applyOperator(const Neighbourhood& values, const CoefficientSet& weights,
                           bool absoluteValue);

// The V value of column x of the current line; may rewrite the below V line
// (pre-smoothing), so call it once per pixel in increasing x. Rank selection
// wins over the operator; absoluteOperator acts only with the operator.
std::uint8_t maskValue(PlaneRing& valueRing, int x, const MaskSettings& settings,
                       const CoefficientSet& operatorSet);

}  // namespace kuv
