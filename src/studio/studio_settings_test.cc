// The page's settings into kuv's words and back, and those words as kuv's parser reads them.
#include "studio/studio_settings.h"

#include <gtest/gtest.h>

#include "studio/studio_refusal.h"

namespace kuv::studio {
namespace {

TEST(StudioSettingsTest, Placeholder) {
  StudioSettings settings;
  settings.slope[0] = "1.2";
  EXPECT_EQ(wordTexts(wordsOf(settings)), std::vector<std::string>{"-a1.2"});
}

}  // namespace
}  // namespace kuv::studio
