// Which kernel copies a processor can run.
#include "colour/line_kernels.h"

namespace kuv {

// Picks the widest level whose copies are built and whose features are present; AVX-512 permutes
// count only together with AVX2.
VectorLevel widestVectorLevel(bool avx2, bool avx512Permutes) {
#if KUV_AVX2_LINES
  if (avx2 && avx512Permutes) {
    return VectorLevel::kAvx512;
  }
  if (avx2) {
    return VectorLevel::kAvx2;
  }
#endif
  static_cast<void>(avx2);
  static_cast<void>(avx512Permutes);
  return VectorLevel::kBaseline;
}

std::vector<VectorLevel> vectorLevelsUpTo(VectorLevel widest) {
  std::vector<VectorLevel> levels;
  for (const VectorLevel level :
       {VectorLevel::kBaseline, VectorLevel::kAvx2, VectorLevel::kAvx512}) {
    // Relies on the enumerators being declared from narrowest to widest.
    if (level <= widest) {
      levels.push_back(level);
    }
  }
  return levels;
}

}  // namespace kuv
