// Matrix and operator files: coefficients, sums and their warnings, refusals, library sections.
#include "files/matrix_files.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace kuv {
namespace {

// Checks the parsing cores on text held in memory, then the two loaders on files in a scratch
// folder. The helpers put the keyword line before the numbers, so a table row in the coefficient
// and bias tests holds numbers alone; the refusal test spells out whole texts because the keyword
// line varies there too. The loader tests compare the complete console text, which pins the order
// of reports and warnings. Runs meant to end early go through runEndOf, which hands back the
// message and exit code to compare.
LoadedCoefficients parsedMatrix(const std::string& numbers) {
  TextReader reader(memoryFile("KUV_MATRIX\r\n" + numbers), kPosixRules, true);
  return parseMatrixFile(reader, "m.mtx");
}

LoadedCoefficients parsedOperator(const std::string& numbers) {
  TextReader reader(memoryFile("KUV_OPERATOR\r\n" + numbers), kPosixRules, true);
  return parseOperatorFile(reader, "o.opr");
}

TEST(ReadCoefficientTest, SplitsSignsIntoTheTwoSums) {
  // Both sums build up over the five calls: 2.5 + 4 gives 6.5, and the magnitudes 1 + 0.5 give
  // 1.5, while 0 adds to neither. All the values are exact in binary, so plain equality holds.
  TextReader reader(memoryFile("2.5 -1 0 -0.5 4"), kPosixRules, true);
  double positive = 0;
  double negative = 0;
  for (double expected : {2.5, -1.0, 0.0, -0.5, 4.0}) {
    EXPECT_EQ(readCoefficient(reader, positive, negative), expected);
  }
  EXPECT_EQ(positive, 6.5);
  EXPECT_EQ(negative, 1.5);
}

TEST(MatrixFileTest, KeepsTheCoefficientsInRowOrder) {
  // Only the order of the numbers counts, not how the lines divide them or whether these end in
  // CRLF or LF. The matrix is complete after nine, so the 10 behind them does not make the file
  // invalid.
  LoadedCoefficients loaded = parsedMatrix("1 2 3\r\n4 5\n6 7 8 9 10");
  for (std::size_t k = 0; k < 9; ++k) {
    // A weight is the coefficient times the set's divisor, so k = 4 expects 5 * divisor. Comparing
    // this way keeps the test independent of the divisor's value.
    EXPECT_EQ(loaded.set.weights[k], loaded.set.divisor * static_cast<int>(k + 1)) << k;
  }
  loaded = parsedMatrix("1 0 0 0 1 0 0 0");  // a ninth that is missing reads as 0
  EXPECT_EQ(loaded.set.weights[4], loaded.set.divisor);
  EXPECT_EQ(loaded.set.weights[8], 0);
}

TEST(MatrixFileTest, WarnsFromARowSumOf128) {
  struct Case {
    const char* numbers;
    bool mayOverflow;
  };
  // Positive and negative sums are kept apart for each row, and the limit itself already warns:
  // 127.5 + 0.5 is exactly 128, 127.75 stays below. In the row -100 -28 5 the 5 does not offset
  // the 128. The case of alternating 100 and -100 would reach 300 over the whole matrix, but no
  // row passes 100 on either side.
  const Case cases[] = {
      {"1 0 0 0 1 0 0 0 1", false},
      {"100 30 0 0 1 0 0 0 1", true},
      {"127.5 0.5 0 0 0 0 0 0 0", true},
      {"0 0 0 128 0 0 0 0 0", true},
      {"0 0 0 0 0 0 127.75 0 0", false},
      {"1 1 1 -100 -28 5 1 1 1", true},             // a negative sum of 128
      {"100 -100 0 100 0 -100 0 100 -100", false},  // each sum is taken within its row
      {"1.5E-1 .5 5. -2e1 0 0 0 0 0", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parsedMatrix(c.numbers).mayOverflow, c.mayOverflow) << c.numbers;
  }
}

TEST(OperatorFileTest, WarnsAboveASumOf128OverAllNine) {
  struct Case {
    const char* numbers;
    bool mayOverflow;
  };
  // Here the sums run over all nine coefficients and 128 itself is still allowed. Three times 50
  // makes 150 and warns, though each row holds only 50. In the first case the bias 5 is left out
  // of the sum, else 133 would warn. Around -8, the eight ones make two sums of 8.
  const Case cases[] = {
      {"0 0 0 0 128 0 0 0 0 5", false},
      {"0 0 0 0 128.5 0 0 0 0", true},
      {"-16 -16 -16 -16 -16 -16 -16 -16 -16", true},  // a negative sum of 144
      {"50 0 0 0 50 0 0 0 50 0", true},
      {"1 1 1 1 -8 1 1 1 1 0", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parsedOperator(c.numbers).mayOverflow, c.mayOverflow) << c.numbers;
  }
}

TEST(OperatorFileTest, ReadsTheBias) {
  struct Case {
    const char* bias;
    int rounded;
  };
  // Both ends of the range are accepted, and halves round away from zero: 2.5 becomes 3 and -2.5
  // becomes -3.
  const Case cases[] = {{"32767", 32767}, {"-32767", -32767}, {"2.5", 3}, {"-2.5", -3}, {"", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(parsedOperator(std::string("1 1 1 1 1 1 1 1 1 ") + c.bias).set.bias, c.rounded)
        << c.bias;
  }
}

TEST(CoefficientFileTest, RefusesInvalidFiles) {
  struct Case {
    const char* text;
    bool isOperator;
  };
  // The keyword has to match its whole line: a trailing blank, lower case, an added S or the other
  // kind's keyword is refused. The bias is checked before it is rounded, so -32767.01 is refused
  // although it would round to the permitted -32767.
  const Case cases[] = {
      {"KUV_OPERATOR\r\n1 0 0 0 1 0 0 0 1", false},
      {"KUV_MATRIX\r\n1 0 0 0 1 0 0 0 1 0", true},
      {"KUV_MATRIX \r\n1 0 0 0 1 0 0 0 1", false},
      {"kuv_matrix\r\n1 0 0 0 1 0 0 0 1", false},
      {"KUV_OPERATORS\r\n1 0 0 0 1 0 0 0 1 0", true},
      {"", false},
      {"", true},
      {"KUV_MATRIX\r\n1,5 0 0 0 1 0 0 0 1", false},
      {"KUV_MATRIX\r\n1 0 0 0 1 0 0 0 x", false},
      {"KUV_MATRIX\r\n1e30 0 0 0 1 0 0 0 1", false},  // no 32-bit weight
      {"KUV_OPERATOR\r\n0 0 0 0 -1e30 0 0 0 0 0", true},
      {"KUV_OPERATOR\r\n1 1 1 1 1 1 1 1 1 32767.5", true},
      {"KUV_OPERATOR\r\n1 1 1 1 1 1 1 1 1 -32768", true},
      {"KUV_OPERATOR\r\n1 1 1 1 1 1 1 1 1 -32767.01", true},
      {"KUV_OPERATOR\r\n1 1 1 1 1 1 1 1 1 bias", true},
  };
  for (const Case& c : cases) {
    RunEnd end = runEndOf([&] {
      TextReader reader(memoryFile(c.text), kPosixRules, true);
      if (c.isOperator) {
        parseOperatorFile(reader, "f.x");
      } else {
        parseMatrixFile(reader, "f.x");
      }
    });
    EXPECT_EQ(end.code, ExitCode::kFile) << c.text;
    // The message is spelled out instead of built with errorLine, so the bell and the line end are
    // pinned as well.
    EXPECT_EQ(end.message, "\a error: Invalid f.x\r\n") << c.text;
  }
}

TEST(LoadCoefficientFileTest, ReportsEachKindWithItsWarning) {
  ScratchFolder folder;
  writeFile("grey.mtx", "KUV_MATRIX\r\n0.3 0.59 0.11\r\n0.3 0.59 0.11\r\n0.3 0.59 0.11\r\n");
  writeFile("big.mtx", "KUV_MATRIX\r\n128 0 0 0 1 0 0 0 1\r\n");
  // The sums are 9 and 8, far from the limit, so this operator must load without a warning.
  writeFile("edge.opr", "KUV_OPERATOR\r\n-1 -1 -1 -1 9 -1 -1 -1 -1 0\r\n");
  writeFile("big.opr", "KUV_OPERATOR\r\n0 0 0 0 128.5 0 0 0 0 0\r\n");
  CapturedConsole console;
  std::string names[] = {"grey.mtx", "big.mtx", "edge.opr", "big.opr"};
  loadMatrixFile(names[0], MatrixKind::kRgb, console.file(), kPosixRules);
  loadMatrixFile(names[1], MatrixKind::kHsv, console.file(), kPosixRules);
  CoefficientSet edge = loadOperatorFile(names[2], console.file(), kPosixRules);
  loadOperatorFile(names[3], console.file(), kPosixRules);
  EXPECT_EQ(edge.weights[4], 9 * edge.divisor);
  // A warning follows the report of its own file, before the next file's report, and repeats that
  // file's name.
  EXPECT_EQ(console.text(),
            "using RGB transform matrix: grey.mtx\r\n"
            "using HSV transform matrix: big.mtx\r\n"
            " warning: maybe overflow: big.mtx\r\n"
            "using mask operator: edge.opr\r\n"
            "using mask operator: big.opr\r\n"
            " warning: maybe overflow: big.opr\r\n");
}

TEST(LoadCoefficientFileTest, NamesTheFileFoundAlongThePath) {
  ScratchFolder folder;
  ASSERT_TRUE(makeFolder("lib"));
  writeFile("lib/grey.mtx", "KUV_MATRIX\r\n1 0 0 0 1 0 0 0 1\r\n");
  writeFile("lib/edge.opr", "KUV_OPERATOR\r\n0 0 0 0 1 0 0 0 0 0\r\n");
  writeFile("lib/bad.mtx", "KUV_MATRIX\r\nx\r\n");
  // The path holds only lib, and the names asked for do not exist in the scratch folder itself, so
  // each file can only come from there. Reports and the error then show the name with its folder.
  EnvironmentOverride path("PATH", std::string("lib"));
  CapturedConsole console;
  loadMatrixFile("grey.mtx", MatrixKind::kRgb, console.file(), kPosixRules);
  loadOperatorFile("edge.opr", console.file(), kPosixRules);
  EXPECT_EQ(console.text(),
            "using RGB transform matrix: lib/grey.mtx\r\nusing mask operator: lib/edge.opr\r\n");
  RunEnd end =
      runEndOf([&] { loadMatrixFile("bad.mtx", MatrixKind::kHsv, console.file(), kPosixRules); });
  EXPECT_EQ(end.message, "\a error: Invalid lib/bad.mtx\r\n");
}

TEST(LoadCoefficientFileTest, RefusesBeforeReporting) {
  ScratchFolder folder;
  // 1e30 is also far above the warning limit, so an empty console shows that neither the report
  // nor the warning is written before the coefficients have passed.
  writeFile("huge.mtx", "KUV_MATRIX\r\n1e30 0 0 0 1 0 0 0 1\r\n");
  CapturedConsole console;
  std::string name = "huge.mtx";
  RunEnd end =
      runEndOf([&] { loadMatrixFile(name, MatrixKind::kRgb, console.file(), kPosixRules); });
  EXPECT_EQ(end.message, "\a error: Invalid huge.mtx\r\n");
  EXPECT_EQ(console.text(), "");
}

TEST(LoadCoefficientFileTest, OperatorSectionReadsOnIntoTheNextHeader) {
  ScratchFolder folder;
  // The library holds two operator sections. The first has nine numbers and no bias, so the tenth
  // read meets the name NEXT.OPR, which is not a real, and the run ends. The second carries its
  // own bias, -4. Lower-case names find the upper-case headers, and messages show the name as it
  // was asked for.
  writeFile("KUV.GTH",
            "comment\r\nNINE.OPR\r\nKUV_OPERATOR\r\n1 1 1 1 1 1 1 1 1\r\n"
            "NEXT.OPR\r\nKUV_OPERATOR\r\n1 1 1 1 1 1 1 1 1 -4\r\n");
  CapturedConsole console;
  std::string name = "next.opr";
  EXPECT_EQ(loadOperatorFile(name, console.file(), kPosixRules).bias, -4);
  EXPECT_EQ(console.text(), "using mask operator: next.opr\r\n");
  name = "nine.opr";
  RunEnd end = runEndOf([&] { loadOperatorFile(name, console.file(), kPosixRules); });
  EXPECT_EQ(end.code, ExitCode::kFile);
  EXPECT_EQ(end.message, "\a error: Invalid nine.opr\r\n");

  // Stand-alone, the same nine numbers have the bias 0.
  writeFile("nine.opr", "KUV_OPERATOR\r\n1 1 1 1 1 1 1 1 1\r\n");
  // KUV.GTH still has its section of this name, so this also shows that a file in the folder is
  // preferred to the library.
  EXPECT_EQ(loadOperatorFile(name, console.file(), kPosixRules).bias, 0);
}

}  // namespace
}  // namespace kuv
