// Whether output goes to a terminal, and the character set its locale names.
#include "host/terminal.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

#include "test_support.h"

namespace kuv {
namespace {

// Which locale names UTF-8, and a terminal told from a pipe. The xx_YY names are installed
// nowhere, so setlocale fails on each and the name alone decides.
TEST(TerminalTest, LocaleNamesUtf8AndATerminalIsNoPipe) {
  KUV_SKIP_ON_WINDOWS("no pseudo-terminals, and no locale decides there");
  const TerminalAndPipe ends;
  if (!ends.opened()) {
    GTEST_SKIP() << "no pseudo-terminal here";
  }
  using Value = std::optional<std::string>;
  struct Case {
    Value lcAll, lcCtype, lang;
    bool utf8;
  };
  const Value unset;
  const Case cases[] = {
      {unset, unset, "C.UTF-8", true},
      {unset, unset, "C", false},
      {"C", unset, "C.UTF-8", false},
      {"C.UTF-8", unset, "C", true},
      {unset, unset, "xx_YY.UTF-8", true},
      {unset, unset, "xx_YY.utf8", true},
      {unset, unset, "xx_YY.uTf-8@euro", true},
      {unset, unset, "xx_YY.ISO-8859-1", false},
      {unset, unset, "xx_YY", false},
      {unset, unset, "xx_YY@utf8", false},
      {unset, unset, "xx_YY.UTF-16", false},
      {"", "xx_YY.UTF-8", "xx_YY.ISO-8859-1", true},  // empty counts as unset
      {"xx_YY.ISO-8859-1", unset, "xx_YY.UTF-8", false},
      {unset, "xx_YY.EUC-JP", "xx_YY.UTF-8", false},
  };
  for (const Case& c : cases) {
    const EnvironmentOverride lcAll("LC_ALL", c.lcAll);
    const EnvironmentOverride lcCtype("LC_CTYPE", c.lcCtype);
    const EnvironmentOverride lang("LANG", c.lang);
    const std::string what =
        c.lcAll.value_or("-") + " / " + c.lcCtype.value_or("-") + " / " + c.lang.value_or("-");
    EXPECT_EQ(localeIsUtf8(), c.utf8) << what;
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C") << "the program's locale changed";
  }
  EXPECT_TRUE(isTerminal(ends.terminal()));
  EXPECT_FALSE(isTerminal(ends.pipe()));
}

}  // namespace
}  // namespace kuv
