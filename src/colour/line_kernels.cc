// Asks the processor which kernel copies it can run.
#include "colour/line_kernels.h"

namespace kuv {

VectorLevel hostVectorLevel() {
#if KUV_AVX2_LINES
  __builtin_cpu_init();  // so that the answer is right even before static constructors run
  if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
      __builtin_cpu_supports("avx2")) {
    return VectorLevel::kAvx512;
  }
  if (__builtin_cpu_supports("avx2")) {
    return VectorLevel::kAvx2;
  }
#endif
  return VectorLevel::kBaseline;
}

std::vector<VectorLevel> hostVectorLevels() {
  const VectorLevel host = hostVectorLevel();
  std::vector<VectorLevel> levels;
  for (const VectorLevel level :
       {VectorLevel::kBaseline, VectorLevel::kAvx2, VectorLevel::kAvx512}) {
    if (level <= host) {
      levels.push_back(level);
    }
  }
  return levels;
}

}  // namespace kuv
