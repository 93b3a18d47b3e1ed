// What this processor runs beyond the baseline instruction set, for the kernel copies.
#pragma once

namespace kuv {

struct ProcessorFeatures {
  bool avx2 = false;
  bool avx512Permutes = false;  // AVX-512 byte and word lanes (BW) with byte permutes (VBMI)
};

// Asked of the processor itself (three questions, and the registers the operating system
// saves); all false where the build can't ask (not x86-64, or neither GCC nor clang).
ProcessorFeatures askedProcessorFeatures();

// The same, read from the C library's answers where it has them (glibc on Linux), else
// asked as askedProcessorFeatures asks.
ProcessorFeatures hostProcessorFeatures();

}  // namespace kuv
