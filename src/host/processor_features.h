// What this processor runs beyond the baseline instruction set, for the kernel copies.
#pragma once

namespace kuv {

struct ProcessorFeatures {
  bool avx2 = false;
  bool avx512Permutes = false;  // AVX-512 byte and word lanes (BW) with byte permutes (VBMI)
};

// Asked of the processor itself; all false where the build can't ask (not x86-64, or
// neither GCC nor clang).
ProcessorFeatures hostProcessorFeatures();

}  // namespace kuv
