// What every whole-line kernel shares: planes of one line and the vector level it is built for.
#pragma once

#include <cstdint>
#include <vector>

// Each kernel is one plain loop that the compiler vectorises, built once per level; a run
// picks its level once. On x86-64 with GCC or clang a second copy is built for AVX2, whose
// byte shuffles and wider lanes make most kernels several times faster, and a third for
// AVX-512 (byte and word lanes, byte permutes), twice as wide again.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KUV_AVX2_LINES 1
#define KUV_AVX2_TARGET __attribute__((target("avx2")))
#define KUV_AVX512_TARGET __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi")))
#else
#define KUV_AVX2_LINES 0
#endif

// A kernel's loop must be inlined into each copy, or every copy runs the baseline code.
#if defined(__GNUC__) || defined(__clang__)
#define KUV_LINE_LOOP [[gnu::always_inline]] inline
#else
#define KUV_LINE_LOOP inline
#endif

namespace kuv {

// kAvx512 is AVX-512 with its byte and word lanes (BW) and byte permutes (VBMI).
enum class VectorLevel { kBaseline, kAvx2, kAvx512 };

// The widest level that a processor with these features runs, among the copies built here.
// The caller asks the processor; colour itself asks nothing of the host.
VectorLevel widestVectorLevel(bool avx2, bool avx512Permutes);

// Every level up to `widest`, baseline first; tests compare each with the reference.
std::vector<VectorLevel> vectorLevelsUpTo(VectorLevel widest);

// Three planes of one line (R, G, B or H, S, V): element x of each belongs to pixel x.
struct PlaneTrio {
  std::uint8_t* first;
  std::uint8_t* second;
  std::uint8_t* third;
};

struct ConstPlaneTrio {
  const std::uint8_t* first;
  const std::uint8_t* second;
  const std::uint8_t* third;
};

// The copies of one kernel loop: LineCopies<loop>::at(level) is the copy to call.
template <auto kLoop>
struct LineCopies;

template <typename... Args, void (*kLoop)(Args...)>
struct LineCopies<kLoop> {
  using Kernel = void (*)(Args...);
  static void baseline(Args... args) { kLoop(args...); }
#if KUV_AVX2_LINES
  KUV_AVX2_TARGET static void avx2(Args... args) {
    kLoop(args...);
  }
  KUV_AVX512_TARGET static void avx512(Args... args) {
    kLoop(args...);
  }
#endif
  static Kernel at(VectorLevel level) {
#if KUV_AVX2_LINES
    if (level == VectorLevel::kAvx512) {
      return avx512;
    }
    if (level == VectorLevel::kAvx2) {
      return avx2;
    }
#endif
    static_cast<void>(level);
    return baseline;
  }
};

}  // namespace kuv
