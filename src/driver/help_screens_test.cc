// The help screens byte for byte, the Shift-JIS conversion, and when UTF-8 is chosen.
#include "driver/help_screens.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <pty.h>
#include <unistd.h>
#endif

#include <array>
#include <clocale>
#include <cstdlib>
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

#ifndef _WIN32
// Sets the locale variables for one case and puts the old ones back after.
class LocaleVariables {
 public:
  LocaleVariables(const char* lang, const char* lcAll) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      const char* value = std::getenv(kNames[i]);
      saved_[i] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    setOrClear("LANG", lang);
    setOrClear("LC_ALL", lcAll);
    setOrClear("LC_CTYPE", nullptr);
  }
  ~LocaleVariables() {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      setOrClear(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    }
  }
  LocaleVariables(const LocaleVariables&) = delete;
  LocaleVariables& operator=(const LocaleVariables&) = delete;

 private:
  static void setOrClear(const char* name, const char* value) {
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  static constexpr std::array<const char*, 3> kNames = {"LANG", "LC_ALL", "LC_CTYPE"};
  std::array<std::optional<std::string>, 3> saved_;
};

#endif

TEST(HelpScreensTest, Utf8OnlyForAUtf8Terminal) {
#ifdef _WIN32
  GTEST_SKIP() << "not on Windows: no pseudo-terminals";
#else
  int terminal = -1;
  int terminalSide = -1;
  if (openpty(&terminal, &terminalSide, nullptr, nullptr, nullptr) != 0) {
    GTEST_SKIP() << "no pseudo-terminal here";
  }
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  struct Case {
    const char* lang;
    const char* lcAll;
    int fd;
    HelpEncoding expected;
  };
  const Case cases[] = {
      {"C.UTF-8", nullptr, terminalSide, HelpEncoding::kUtf8},
      {"C", nullptr, terminalSide, HelpEncoding::kShiftJis},
      {"C.UTF-8", "C", terminalSide, HelpEncoding::kShiftJis},
      {"C", "C.UTF-8", terminalSide, HelpEncoding::kUtf8},
      {"C.UTF-8", nullptr, pipeEnds[1], HelpEncoding::kShiftJis},
  };
  for (const Case& c : cases) {
    LocaleVariables variables(c.lang, c.lcAll);
    EXPECT_EQ(helpEncodingFor(c.fd), c.expected)
        << c.lang << " / " << (c.lcAll ? c.lcAll : "-") << " / fd " << c.fd;
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C") << "the program's locale changed";
  }
  for (int fd : {terminal, terminalSide, pipeEnds[0], pipeEnds[1]}) {
    close(fd);
  }
#endif
}

}  // namespace
}  // namespace kuv
