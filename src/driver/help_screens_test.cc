// The help screens byte for byte, and the Shift-JIS conversion.
#include "driver/help_screens.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_support.h"

namespace kuv {
namespace {

// The golden files hold the screens' exact bytes, CR LF line ends included; the Shift-JIS
// one is what a pipe or a file receives.
TEST(HelpScreensTest, ScreensAreTheirGoldenBytes) {
  struct Case {
    const char* golden;  // under tests/data/
    std::string text;
  };
  const Case cases[] = {
      {"help/usage-shift-jis.txt", usageText(HelpEncoding::kShiftJis)},
      {"help/usage-utf-8.txt", usageText(HelpEncoding::kUtf8)},
      {"help/english.txt", englishHelpText()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text, testData(c.golden)) << c.golden;
  }
}

TEST(HelpScreensTest, OnlyKnownCharactersConvert) {
  struct Case {
    const char* utf8;
    std::optional<std::string> shiftJis;
  };
  const Case cases[] = {
      {"abc", "abc"},
      {"ｱﾟ", "\xB1\xDF"},
      {"\u3000", "\x81\x40"},
      {"", ""},
      {"\uFF5E", std::nullopt},  // full-width tilde, the wave dash's look-alike
      {"\u00E9", std::nullopt},
      {"ok\uFF60", std::nullopt},  // just past the half-width block
      {"\xEF\xBD", std::nullopt},  // cut short
      {"\x80", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shiftJisOf(c.utf8), c.shiftJis) << c.utf8;
  }
}

// UTF-8 only for a terminal whose locale names it; a pipe gets Shift-JIS whatever the locale.
TEST(HelpScreensTest, EncodingIsUtf8OnlyForAUtf8Terminal) {
  KUV_SKIP_ON_WINDOWS("no pseudo-terminals, and no locale decides there");
  const TerminalAndPipe ends;
  if (!ends.opened()) {
    GTEST_SKIP() << "no pseudo-terminal here";
  }
  const EnvironmentOverride lcAll("LC_ALL", std::nullopt);
  const EnvironmentOverride lcCtype("LC_CTYPE", std::nullopt);
  for (const char* lang : {"C.UTF-8", "C"}) {
    const EnvironmentOverride langOverride("LANG", lang);
    const bool utf8 = std::string(lang) == "C.UTF-8";
    EXPECT_EQ(helpEncodingFor(ends.terminal()),
              utf8 ? HelpEncoding::kUtf8 : HelpEncoding::kShiftJis)
        << lang;
    EXPECT_EQ(helpEncodingFor(ends.pipe()), HelpEncoding::kShiftJis) << lang << ", a pipe";
  }
}

}  // namespace
}  // namespace kuv
