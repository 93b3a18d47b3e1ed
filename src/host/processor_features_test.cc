// The C library's answers about the processor against the processor's own.
#include "host/processor_features.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

TEST(ProcessorFeaturesTest, TheLibrarysAnswersAreTheProcessors) {
  const ProcessorFeatures read = hostProcessorFeatures();
  const ProcessorFeatures asked = askedProcessorFeatures();
  EXPECT_EQ(read.avx2, asked.avx2);
  EXPECT_EQ(read.avx512Permutes, asked.avx512Permutes);
}

}  // namespace
}  // namespace kuv
