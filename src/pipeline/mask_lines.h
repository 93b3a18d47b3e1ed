// The value-plane operations over a whole line, byte for byte what smoothBelow, selectRank
// and applyOperator give column by column.
#pragma once

#include <cstddef>
#include <cstdint>

#include "colour/coefficient_lines.h"
#include "colour/coefficient_sets.h"
#include "colour/line_kernels.h"
#include "pipeline/line_window.h"

namespace kuv {

// smoothBelow for x = 0 .. width-1 in increasing x. Smoothing the whole line first changes
// nothing for the mask that follows: at column x it reads below elements up to x+2, and
// every later step writes only beyond that.
using SmoothLine = void (*)(const std::uint8_t* current, std::uint8_t* below, std::size_t width);
SmoothLine smoothLine(VectorLevel level);
void smoothBelowLine(PlaneRing& valueRing, std::size_t width, SmoothLine smooth);

// The V lines of the window from their element 0 (column -1) and the result per column.
struct ValueWindow {
  const std::uint8_t* above;
  const std::uint8_t* current;
  const std::uint8_t* below;
};

// out[x] = the rank-th largest of the nine around column x, for x = 0 .. width-1.
using RankLine = void (*)(ValueWindow window, std::uint8_t* out, std::size_t width);

// The kernel for a rank (taken into 1..9 as selectRank takes it).
RankLine rankLine(int rank, VectorLevel level);

// The operator made ready for whole lines, once per run. With 16-bit weights, a
// power-of-two divisor and a bias within 2^30, the sums fit 32 bits and a vectorised loop
// runs; otherwise each pixel goes through applyOperator.
struct OperatorLines {
  using Kernel = void (*)(const OperatorLines& op, ValueWindow window, std::uint8_t* out,
                          std::size_t width);
  Kernel kernel = nullptr;
  CoefficientSet set;
  bool absoluteValue = false;
  NarrowWeights narrow;  // for the vectorised loop

  void apply(ValueWindow window, std::uint8_t* out, std::size_t width) const {
    kernel(*this, window, out, width);
  }
};

OperatorLines operatorLines(const CoefficientSet& set, bool absoluteValue, VectorLevel level);

// True when the vectorised loop serves this set (tests use it to cover both kinds).
bool fitsLineOperator(const CoefficientSet& set);

}  // namespace kuv
