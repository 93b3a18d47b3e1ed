// Matrix and operator files against the reference reading, and the sets they become.
//
// Input: a set-up byte (bit 0 the DOS or the POSIX rules, bit 1 an operator file), then the file's
// bytes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "files/matrix_files.h"
#include "fuzz_support.h"

namespace kuv::fuzz {
namespace {

// What the file holds by the rules of files/matrix_files.h, or empty when it is invalid.
std::optional<LoadedCoefficients> expectedLoad(std::string_view text, bool isOperator,
                                               const PathRules& rules) {
  ReferenceText reference(text, rules);
  if (reference.line(4095) != (isOperator ? "KUV_OPERATOR" : "KUV_MATRIX")) {
    return std::nullopt;
  }
  std::array<double, 9> c{};
  std::array<double, 3> positive{};
  std::array<double, 3> negative{};
  for (std::size_t k = 0; k < 9; ++k) {
    c[k] = reference.real();
    const std::size_t group = isOperator ? 0 : k / 3;  // a matrix row, or the whole operator
    (c[k] > 0 ? positive[group] : negative[group]) += std::abs(c[k]);
  }
  const double bias = isOperator ? reference.real() : 0;
  if (reference.failed() || std::abs(bias) > 32767) {
    return std::nullopt;
  }
  const double largest = std::max(*std::max_element(positive.begin(), positive.end()),
                                  *std::max_element(negative.begin(), negative.end()));
  std::optional<CoefficientSet> set = makeCoefficientSet(c, largest, bias);
  if (!set) {
    return std::nullopt;
  }
  // The warning thresholds differ at exactly 128.
  return LoadedCoefficients{*set, isOperator ? largest > 128 : largest >= 128};
}

void checkSet(const CoefficientSet& set) {
  const std::int32_t d = set.divisor;
  if (d < 1 || d > 128 || (d & (d - 1)) != 0) {
    finding("divisor " + std::to_string(d) + " is not a power of two up to 128");
  }
  if (set.bias < -32767 || set.bias > 32767) {
    finding("bias out of range");
  }
}

void fuzzOneInput(std::string_view bytes) {
  if (bytes.empty()) {
    return;
  }
  const PathRules& rules = (bytes[0] & 1) != 0 ? kPosixRules : kDosRules;
  const bool isOperator = (bytes[0] & 2) != 0;
  const std::string name = isOperator ? "o.opr" : "m.mtx";
  const std::string_view text = bytes.substr(1);
  std::optional<LoadedCoefficients> loaded;
  try {
    TextReader reader(memoryStream(text), rules, true);
    loaded = isOperator ? parseOperatorFile(reader, name) : parseMatrixFile(reader, name);
  } catch (const RunEnd& end) {
    expectInvalid(end, name);
  }
  const std::optional<LoadedCoefficients> expected = expectedLoad(text, isOperator, rules);
  if (loaded.has_value() != expected.has_value()) {
    finding(loaded ? "an invalid file was accepted" : "a valid file was refused");
  }
  if (!loaded) {
    return;
  }
  checkSet(loaded->set);
  if (loaded->set.weights != expected->set.weights ||
      loaded->set.divisor != expected->set.divisor || loaded->set.bias != expected->set.bias ||
      loaded->mayOverflow != expected->mayOverflow) {
    finding("the set read differs from the reference");
  }
}

}  // namespace
}  // namespace kuv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kuv::fuzz::fuzzOneInput(kuv::fuzz::bytesOf(data, size));
  return 0;
}
