// The number syntax, and lines and tokens of text files in both dialects.
#include "files/text_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "test_support.h"

namespace kuv {
namespace {

// The number tests call parseInteger and parseReal directly and compare optionals, so a refused
// text is told from one that reads as 0. The reader tests run TextReader over short texts, with
// the rules chosen per case because line ends depend on them. Where several reads follow on one
// reader, each expectation also fixes how much the earlier ones consumed.
TEST(NumberSyntaxTest, Integers) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
  };
  // An empty value means the text must be refused. Decimal stops at 2^31 - 1 but "$" goes up to 32
  // bits, so 4294967295 can be given in hex only.
  const Case cases[] = {
      {"42", 42},
      {"+42", 42},
      {"-42", -42},
      {"$2A", 42},
      {"-$2a", -42},
      {"2147483647", 2147483647},
      {"-2147483647", -2147483647},
      {"$FFFFFFFF", 4294967295},
      {"2147483648", {}},
      {"$100000000", {}},
      {"4.2", {}},
      {"42x", {}},
      {"", {}},
      {"-", {}},
      {"$", {}},
      {"+-1", {}},
      {" 1", {}},
      {"99999999999999999999999", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseInteger(c.text), c.value) << c.text;
  }
}

TEST(NumberSyntaxTest, Reals) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // The exponent and the size are separate limits: 1e63 has an allowed exponent but is too large,
  // 1e-63 is small enough to read as 0, and 1e64 and 1e-64 are refused for the exponent itself.
  const Case cases[] = {
      {"1.5", 1.5}, {"1.5E-1", 0.15}, {".5", 0.5},    {"5.", 5.0},        {"-2e3", -2000.0},
      {".", 0.0},   {"+7", 7.0},      {"1e$A", 1e10}, {"1e38", 1e38},     {"1e-38", 1e-38},
      {"1e63", {}}, {"1e-63", 0.0},   {"1,5", {}},    {"1.5.2", {}},      {"E3", {}},
      {"1e64", {}}, {"1e-64", {}},    {"", {}},       {"-", {}},          {"1e", {}},
      {"$10", {}},  {"1.5x", {}},     {"2e38", {}},   {"1.7e38", 1.7e38},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseReal(c.text), c.value) << c.text;
  }
}

TEST(NumberSyntaxTest, RealRangeOfTheStoredFormat) {
  const double largest = std::ldexp(1.0, 127) - std::ldexp(1.0, 87);
  EXPECT_EQ(parseReal("1.7014118e38"), 1.7014118e38);
  EXPECT_LT(1.7014118e38, largest);
  EXPECT_EQ(parseReal("1.7014119e38"), std::nullopt);
  EXPECT_EQ(parseReal("-1.7014119e38"), std::nullopt);
  EXPECT_EQ(parseReal("2.9e-39"), 0.0);      // below 2^-128
  EXPECT_EQ(parseReal("3.0e-39"), 3.0e-39);  // just above it
  // This and the next text are outside the range of a double, so they take the branch for
  // std::from_chars range errors, one as too small and one as too large.
  EXPECT_EQ(parseReal("0." + std::string(400, '0') + "1"), 0.0);
  EXPECT_EQ(parseReal(std::string(400, '9')), std::nullopt);
}

std::vector<std::string> allLines(const std::string& text, const PathRules& rules,
                                  std::size_t field) {
  TextReader reader(memoryFile(text), rules, true);
  std::vector<std::string> lines;
  // An empty line is still an optional with a value, so the loop stops only at the end of the
  // text.
  while (std::optional<std::string> line = reader.readLine(field)) {
    lines.push_back(*line);
  }
  return lines;
}

TEST(TextReaderTest, LineEndsInBothDialects) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(allLines("a\r\nb\rc", kDosRules, 80), (Lines{"a", "b", "c"}));
  EXPECT_EQ(allLines("a\nb\r\n", kDosRules, 80), (Lines{"a\nb"}));
  EXPECT_EQ(allLines("a\nb\r\n", kPosixRules, 80), (Lines{"a", "b"}));
  EXPECT_EQ(allLines("a\nb\r\nc\rd", kWindowsRules, 80), (Lines{"a", "b", "c", "d"}));
  EXPECT_EQ(allLines("a\r\rb\n\n", kPosixRules, 80), (Lines{"a", "", "b", ""}));
  // The literal is split because the b after \x1A would be taken as another hex digit.
  EXPECT_EQ(allLines("a\r\n\x1A"
                     "b\r\n",
                     kPosixRules, 80),
            (Lines{"a"}));
  EXPECT_EQ(allLines("", kPosixRules, 80), (Lines{}));
  EXPECT_EQ(allLines("abcdef\r\ngh", kDosRules, 3), (Lines{"abc", "gh"}));
}

// A writer that changes one line finds the lines where the reader reads them.
TEST(TextReaderTest, LinesInMemoryLieWhereTheReaderReadsThem) {
  const char* const texts[] = {"a\r\nb\rc",      "a\nb\r\n", "a\r\rb\n\n", "a\n\r\n\rb", "\r\n",
                               "a\r\n\032b\r\n",  // Ctrl-Z
                               "ab\x1A\r\n",     "",         "no end",     "\n\n\r"};
  for (const char* text : texts) {
    for (const PathRules* rules : {&kDosRules, &kPosixRules, &kWindowsRules}) {
      std::vector<std::string> spanned;
      const std::string_view bytes(text);
      for (const TextLine& line : textLines(bytes, *rules)) {
        spanned.emplace_back(bytes.substr(line.start, line.length));
        const std::string_view end = bytes.substr(line.start + line.length, line.endLength);
        EXPECT_TRUE(end == "\r\n" || end == "\r" || end == "\n" || end.empty()) << text;
      }
      EXPECT_EQ(spanned, allLines(text, *rules, 1000))
          << testing::PrintToString(std::string(text))
          << " lone LF ends: " << rules->lineFeedEndsLine;
    }
  }
}

TEST(TextReaderTest, TokensSpanLinesAndEndAsZero) {
  // A lone LF does not end a line under these rules, yet it separates tokens like the other bytes
  // up to 32.
  TextReader reader(memoryFile("KUV\r\n 1\t$FF\n-3\r\x01 70000"), kDosRules, true);
  EXPECT_EQ(reader.readLine(80), "KUV");
  EXPECT_EQ(reader.readInteger(), 1);
  EXPECT_EQ(reader.readInteger(), 255);
  EXPECT_EQ(reader.readInteger(), -3);
  EXPECT_EQ(reader.readInteger(), 70000 - 65536);  // low 16 bits
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(reader.readInteger(), 0);
  EXPECT_EQ(reader.readReal(), 0.0);
  EXPECT_FALSE(reader.failed());
}

TEST(TextReaderTest, FailedReadEndsTheGroup) {
  TextReader reader(memoryFile("1 x 2 3"), kPosixRules, true);
  EXPECT_EQ(reader.readInteger(), 1);
  EXPECT_EQ(reader.readInteger(), 0);
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(reader.readInteger(), 0);  // consumes nothing
  // The failed read had consumed the "x", so the new group goes on at the 2.
  reader.startGroup();
  EXPECT_EQ(reader.readInteger(), 2);
  EXPECT_DOUBLE_EQ(reader.readReal(), 3.0);
}

TEST(TextReaderTest, ControlZEndsTokens) {
  TextReader reader(memoryFile("5\x1A"
                               "6"),
                    kPosixRules, true);
  EXPECT_EQ(reader.readInteger(), 5);
  EXPECT_EQ(reader.readInteger(), 0);
  EXPECT_FALSE(reader.failed());
}

TEST(TextReaderTest, UnopenedFileHasNoLines) {
  TextReader reader = TextReader::open("/nonexistent/kuv", kPosixRules);
  EXPECT_FALSE(reader.isOpen());
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(reader.readLine(80), std::nullopt);
}

}  // namespace
}  // namespace kuv
