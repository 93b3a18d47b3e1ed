// Asks the processor which kernel copies it can run.
#include "colour/line_kernels.h"

namespace kuv {

VectorLevel hostVectorLevel() {
#if KUV_AVX2_LINES
  if (__builtin_cpu_supports("avx2")) {
    return VectorLevel::kAvx2;
  }
#endif
  return VectorLevel::kBaseline;
}

std::vector<VectorLevel> hostVectorLevels() {
  std::vector<VectorLevel> levels{VectorLevel::kBaseline};
  if (hostVectorLevel() == VectorLevel::kAvx2) {
    levels.push_back(VectorLevel::kAvx2);
  }
  return levels;
}

}  // namespace kuv
