// Which instruction sets the processor runs: as the C library found them, or asked.
#include "host/processor_features.h"

#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#define KUV_ASKS_CPUID 1
#endif
#if defined(KUV_ASKS_CPUID) && defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
// The header is written for C, whose _Bool clang's C++ does not know (g++ takes it).
#if defined(__clang__)
#define _Bool bool  // NOLINT(bugprone-reserved-identifier,cppcoreguidelines-macro-usage)
#endif
#include <sys/platform/x86.h>
#undef _Bool
#define KUV_READS_LIBC_ANSWERS 1
#endif

namespace kuv {

#if defined(KUV_ASKS_CPUID)
namespace {

// The register states that the operating system saves and restores (XCR0).
std::uint64_t savedRegisterStates() {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (std::uint64_t{high} << 32) | low;
}

}  // namespace
#endif

ProcessorFeatures askedProcessorFeatures() {
  ProcessorFeatures features;
#if defined(KUV_ASKS_CPUID)
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  __cpuid(0, eax, ebx, ecx, edx);
  if (eax < 7) {
    return features;
  }
  __cpuid(1, eax, ebx, ecx, edx);
  if ((ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0) {
    return features;
  }
  const std::uint64_t saved = savedRegisterStates();
  const bool ymm = (saved & 0x6) == 0x6;           // SSE and AVX state
  const bool zmm = ymm && (saved & 0xE0) == 0xE0;  // opmask and both halves of the ZMM state
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  features.avx2 = ymm && (ebx & bit_AVX2) != 0;
  features.avx512Permutes = zmm && (ebx & bit_AVX512BW) != 0 && (ecx & bit_AVX512VBMI) != 0;
#endif
  return features;
}

ProcessorFeatures hostProcessorFeatures() {
#if defined(KUV_READS_LIBC_ANSWERS)
  // Each question to the processor traps to the hypervisor on a virtual machine (some 5 us),
  // and the C library of Linux asked them all before main. Active: the processor has the set
  // and the operating system saves its registers.
  return {.avx2 = CPU_FEATURE_ACTIVE(AVX2),
          .avx512Permutes = CPU_FEATURE_ACTIVE(AVX512BW) && CPU_FEATURE_ACTIVE(AVX512_VBMI)};
#else
  return askedProcessorFeatures();
#endif
}

}  // namespace kuv
