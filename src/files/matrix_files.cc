// Reading matrix and operator files into coefficient sets, with their reports.
#include "files/matrix_files.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "console_text.h"
#include "files/file_search.h"
#include "run_end.h"

namespace kuv {
namespace {

constexpr std::string_view kMatrixKeyword = "KUV_MATRIX";
constexpr std::string_view kOperatorKeyword = "KUV_OPERATOR";
// Compared with the largest sum of same-signed coefficients; reaching it only adds a warning, it
// refuses nothing.
constexpr double kOverflowMagnitude = 128;
constexpr double kLargestBias = 32767;

// Being noreturn, this lets callers go on after a failed check without a return of their own.
[[noreturn]] void refuse(const std::string& name) {
  endRun(ExitCode::kFile, errorLine("Invalid " + name));
}

// An empty result from makeCoefficientSet ends the run under the file's name, so the dereference
// below always has a value.
CoefficientSet madeSet(const std::array<double, 9>& coefficients, double largestMagnitude,
                       double bias, const std::string& name) {
  std::optional<CoefficientSet> set = makeCoefficientSet(coefficients, largestMagnitude, bias);
  if (!set) {
    refuse(name);
  }
  return *set;
}

void writeLine(std::FILE* console, const std::string& line) {
  print(console, line + "\r\n");
}

void report(std::FILE* console, std::string_view title, const std::string& name, bool mayOverflow) {
  writeLine(console, std::string(title) + name);
  if (mayOverflow) {
    writeLine(console, std::string(kWarningMark) + "maybe overflow: " + name);
  }
}

}  // namespace

// Adds the value to one of two running sums the caller must start at 0. Both grow upwards: 2, -1,
// 0.5 give a positive sum of 2.5 and a negative sum of 1.
double readCoefficient(TextReader& reader, double& positiveSum, double& negativeSum) {
  double c = reader.readReal();
  if (c > 0) {
    positiveSum += c;
  } else {
    negativeSum -= c;
  }
  return c;
}

// Each row is summed on its own, and the largest one-signed sum of the three rows sets the
// magnitude. Rows 1 1 1, 2 -3 0 and 0 0 1 give 3.
LoadedCoefficients parseMatrixFile(TextReader& reader, const std::string& name) {
  if (!readKeywordLine(reader, kMatrixKeyword)) {
    refuse(name);
  }
  reader.startGroup();
  std::array<double, 9> c{};
  double largestMagnitude = 0;
  for (std::size_t row = 0; row < 3; ++row) {
    double positiveSum = 0;
    double negativeSum = 0;
    for (std::size_t column = 0; column < 3; ++column) {
      c[3 * row + column] = readCoefficient(reader, positiveSum, negativeSum);
    }
    largestMagnitude = std::max({largestMagnitude, positiveSum, negativeSum});
  }
  // Checked once after all nine reads, before any value reaches madeSet.
  if (reader.failed()) {
    refuse(name);
  }
  // A sum of exactly 128 already warns here, while parseOperatorFile warns only above it. A matrix
  // has no bias, hence the 0.
  return {madeSet(c, largestMagnitude, 0, name), largestMagnitude >= kOverflowMagnitude};
}

// Unlike a matrix, all nine weights share one pair of sums; the bias follows them in the file and
// counts in neither.
LoadedCoefficients parseOperatorFile(TextReader& reader, const std::string& name) {
  if (!readKeywordLine(reader, kOperatorKeyword)) {
    refuse(name);
  }
  reader.startGroup();
  std::array<double, 9> c{};
  double positiveSum = 0;
  double negativeSum = 0;
  for (double& weight : c) {
    weight = readCoefficient(reader, positiveSum, negativeSum);
  }
  double bias = reader.readReal();
  // Both limits are accepted: -32767 and 32767 pass, 32768 is refused.
  if (reader.failed() || bias < -kLargestBias || bias > kLargestBias) {
    refuse(name);
  }
  double largestMagnitude = std::max(positiveSum, negativeSum);
  return {madeSet(c, largestMagnitude, bias, name), largestMagnitude > kOverflowMagnitude};
}

CoefficientSet loadMatrixFile(const std::string& name, MatrixKind kind, std::FILE* console,
                              const PathRules& rules) {
  FolderMemory memory;
  return loadMatrixFile(name, kind, console, rules, rememberingView(hostFolderView(), memory));
}

CoefficientSet loadMatrixFile(const std::string& name, MatrixKind kind, std::FILE* console,
                              const PathRules& rules, const FolderView& view) {
  LoadedCoefficients loaded;
  std::string shown;
  {
    SupportFile file = openSupportFile(name, kMatrixExtension, rules, view);
    loaded = parseMatrixFile(file.reader, file.name);
    shown = std::move(file.name);
  }  // closed before the report
  report(console,
         kind == MatrixKind::kRgb ? "using RGB transform matrix: " : "using HSV transform matrix: ",
         shown, loaded.mayOverflow);
  return loaded.set;
}

CoefficientSet loadOperatorFile(const std::string& name, std::FILE* console,
                                const PathRules& rules) {
  FolderMemory memory;
  return loadOperatorFile(name, console, rules, rememberingView(hostFolderView(), memory));
}

CoefficientSet loadOperatorFile(const std::string& name, std::FILE* console, const PathRules& rules,
                                const FolderView& view) {
  LoadedCoefficients loaded;
  std::string shown;
  {
    SupportFile file = openSupportFile(name, kOperatorExtension, rules, view);
    loaded = parseOperatorFile(file.reader, file.name);
    shown = std::move(file.name);
  }
  report(console, "using mask operator: ", shown, loaded.mayOverflow);
  return loaded.set;
}

}  // namespace kuv
