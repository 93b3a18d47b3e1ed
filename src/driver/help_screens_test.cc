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
#include <vector>

namespace kuv {
namespace {

// The lines of a screen; a failure when one is not ended by CR LF or holds a
// stray CR or LF.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "last line without CR LF: " << text.substr(start);
      break;
    }
    std::string line = text.substr(start, end - start);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

TEST(HelpScreensTest, TwentyLinesOfTheRightLength) {
  // Bytes per line; the option rows line up at 58 (Japanese) and 56 (English).
  const std::vector<std::size_t> japanese = {6,  39, 58, 31, 22, 58, 58, 58, 58, 58,
                                             58, 58, 58, 58, 58, 58, 58, 9,  42, 57};
  const std::vector<std::size_t> english = {6,  39, 56, 31, 8,  56, 56, 56, 56, 56,
                                            51, 52, 39, 55, 39, 48, 17, 58, 16, 45};
  struct Case {
    const char* name;
    std::string text;
    const std::vector<std::size_t>& lengths;
  };
  const Case cases[] = {{"Shift-JIS", usageText(HelpEncoding::kShiftJis), japanese},
                        {"English", englishHelpText(), english}};
  for (const Case& c : cases) {
    std::vector<std::string> lines = linesOf(c.text);
    ASSERT_EQ(lines.size(), 20u) << c.name;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].size(), c.lengths[i]) << c.name << " line " << i + 1 << ": " << lines[i];
    }
  }
  EXPECT_EQ(linesOf(usageText(HelpEncoding::kUtf8)).size(), 20u);
}

TEST(HelpScreensTest, JapaneseBytesInCodePage932) {
  std::vector<std::string> lines = linesOf(usageText(HelpEncoding::kShiftJis));
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0], "usage:");
  EXPECT_EQ(lines[2].substr(0, 3), "\x97\xE1:");
  EXPECT_NE(lines[8].find("(0\x81\x60"
                          "360\x93x)"),
            std::string::npos)
      << "wave dash";
  EXPECT_NE(lines[10].find("\xC3\xB0\xCC\xDE\xD9\xCC\xA7\xB2\xD9"), std::string::npos)
      << "half-width katakana, one byte each";
  EXPECT_NE(lines[11].find("\x82P\x8E\x9F"), std::string::npos) << "full-width digit one";
  EXPECT_EQ(lines[14], std::string(23, ' ') + ":" + std::string(9, ' ') + "\x81\x40    5" +
                           "\x82\xC5\xD2\xC3\xDE\xA8\xB1\xDD\x8F\x88\x97\x9D" +
                           std::string(6, ' '));
  EXPECT_EQ(lines[18], " OUT = (a * IN + b) ^ (1 / g) \x81\xA8 q\x82\xC9\x97\xCA\x8Eq\x89\xBB");
  EXPECT_NE(lines[19].find("\x82\xE9\x82\xC6\x81\x41R,G,B"), std::string::npos);
}

TEST(HelpScreensTest, Utf8FormIsTheSameText) {
  std::string utf8 = usageText(HelpEncoding::kUtf8);
  std::vector<std::string> lines = linesOf(utf8);
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[2], "例:                              (KUV -e for English help)");
  EXPECT_NE(lines[8].find("(0\u301C360度)"), std::string::npos);
  EXPECT_NE(lines[14].find(":         \u3000    5で"), std::string::npos);
  EXPECT_EQ(shiftJisOf(utf8), usageText(HelpEncoding::kShiftJis));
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

TEST(HelpScreensTest, EnglishRows) {
  std::vector<std::string> lines = linesOf(englishHelpText());
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[2], "e.g.:                             (KUV -e for THIS help)");
  EXPECT_EQ(lines[7], " -g[{r|g|b|s|v}]<num>   : gamma correct  (> 0,  deflt:1)");
  EXPECT_EQ(lines[17], " RGB.HSV matrix transform > mask operate > HSV.RGB correct");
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
