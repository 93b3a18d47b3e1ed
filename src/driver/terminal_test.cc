// Whether output goes to a terminal, and the character set its locale names.
#include "driver/terminal.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

#include "driver/help_screens.h"
#include "test_support.h"

namespace kuv {
namespace {

// A terminal gets UTF-8 when the locale's character set is UTF-8, a pipe never. The xx_YY
// names are installed nowhere, so setlocale fails on each and the name alone decides.
TEST(TerminalTest, Utf8OnlyForATerminalWhoseLocaleNamesIt) {
  KUV_SKIP_ON_WINDOWS("no pseudo-terminals, and no locale decides there");
  const TerminalAndPipe ends;
  if (!ends.opened()) {
    GTEST_SKIP() << "no pseudo-terminal here";
  }
  using Value = std::optional<std::string>;
  struct Case {
    Value lcAll, lcCtype, lang;
    HelpEncoding expected;
  };
  const Value unset;
  const Case cases[] = {
      {unset, unset, "C.UTF-8", HelpEncoding::kUtf8},
      {unset, unset, "C", HelpEncoding::kShiftJis},
      {"C", unset, "C.UTF-8", HelpEncoding::kShiftJis},
      {"C.UTF-8", unset, "C", HelpEncoding::kUtf8},
      {unset, unset, "xx_YY.UTF-8", HelpEncoding::kUtf8},
      {unset, unset, "xx_YY.utf8", HelpEncoding::kUtf8},
      {unset, unset, "xx_YY.uTf-8@euro", HelpEncoding::kUtf8},
      {unset, unset, "xx_YY.ISO-8859-1", HelpEncoding::kShiftJis},
      {unset, unset, "xx_YY", HelpEncoding::kShiftJis},
      {unset, unset, "xx_YY@utf8", HelpEncoding::kShiftJis},
      {unset, unset, "xx_YY.UTF-16", HelpEncoding::kShiftJis},
      {"", "xx_YY.UTF-8", "xx_YY.ISO-8859-1", HelpEncoding::kUtf8},  // empty counts as unset
      {"xx_YY.ISO-8859-1", unset, "xx_YY.UTF-8", HelpEncoding::kShiftJis},
      {unset, "xx_YY.EUC-JP", "xx_YY.UTF-8", HelpEncoding::kShiftJis},
  };
  for (const Case& c : cases) {
    const EnvironmentOverride lcAll("LC_ALL", c.lcAll);
    const EnvironmentOverride lcCtype("LC_CTYPE", c.lcCtype);
    const EnvironmentOverride lang("LANG", c.lang);
    const std::string what =
        c.lcAll.value_or("-") + " / " + c.lcCtype.value_or("-") + " / " + c.lang.value_or("-");
    EXPECT_EQ(helpEncodingFor(ends.terminal()), c.expected) << what;
    EXPECT_EQ(helpEncodingFor(ends.pipe()), HelpEncoding::kShiftJis) << what << ", a pipe";
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C") << "the program's locale changed";
  }
  EXPECT_TRUE(isTerminal(ends.terminal()));
  EXPECT_FALSE(isTerminal(ends.pipe()));
}

}  // namespace
}  // namespace kuv
