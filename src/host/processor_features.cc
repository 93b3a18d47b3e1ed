// Asks the processor which instruction sets it runs.
#include "host/processor_features.h"

#if defined(__x86_64__) && defined(__linux__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define KUV_FEATURES_OF_THE_C_LIBRARY 1
#endif

namespace kuv {

ProcessorFeatures hostProcessorFeatures() {
  ProcessorFeatures features;
#if defined(KUV_FEATURES_OF_THE_C_LIBRARY)
  // The C library asked the processor while the program started, and the operating system's
  // support for the wider registers: its answer costs nothing, where asking again (as
  // __builtin_cpu_supports does, in a constructor of its own) took a tenth of a start-up.
  features.avx2 = CPU_FEATURE_ACTIVE(AVX2);
  features.avx512Permutes = CPU_FEATURE_ACTIVE(AVX512BW) && CPU_FEATURE_ACTIVE(AVX512_VBMI);
#elif defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  __builtin_cpu_init();  // so that the answer is right even before static constructors run
  features.avx2 = __builtin_cpu_supports("avx2");
  features.avx512Permutes =
      __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
#endif
  return features;
}

}  // namespace kuv
