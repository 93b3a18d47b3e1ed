// Asks the processor which instruction sets it runs.
#include "host/processor_features.h"

namespace kuv {

ProcessorFeatures hostProcessorFeatures() {
  ProcessorFeatures features;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  __builtin_cpu_init();  // so that the answer is right even before static constructors run
  features.avx2 = __builtin_cpu_supports("avx2");
  features.avx512Permutes =
      __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
#endif
  return features;
}

}  // namespace kuv
