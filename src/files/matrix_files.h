// Matrix files ("KUV_MATRIX", nine reals) and operator files ("KUV_OPERATOR", nine and a bias).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "colour/coefficient_sets.h"
#include "files/dos_lookup.h"
#include "files/path_rules.h"
#include "files/text_reader.h"

namespace kuv {

// The extensions matrix and operator file names get when they have none.
inline constexpr std::string_view kMatrixExtension = ".mtx";
inline constexpr std::string_view kOperatorExtension = ".opr";

enum class MatrixKind { kRgb, kHsv };

// Reads one coefficient; adds it to positiveSum when above 0, else its
// magnitude to negativeSum.
double readCoefficient(TextReader& reader, double& positiveSum, double& negativeSum);

// Reads the file `name` opened by openSupportFile, reports it ("using RGB
// transform matrix: " + the name it shows, and the overflow warning from a
// largest magnitude of 128) and returns the set. Errors end the run (exit 2).
// The file is found through `view` where one is given.
CoefficientSet loadMatrixFile(const std::string& name, MatrixKind kind, std::FILE* console,
                              const PathRules& rules);
CoefficientSet loadMatrixFile(const std::string& name, MatrixKind kind, std::FILE* console,
                              const PathRules& rules, const FolderView& view);

// As loadMatrixFile, with the bias (-32767..32767) and a warning only above 128.
CoefficientSet loadOperatorFile(const std::string& name, std::FILE* console,
                                const PathRules& rules);
CoefficientSet loadOperatorFile(const std::string& name, std::FILE* console, const PathRules& rules,
                                const FolderView& view);

// A file's coefficients made into their set, and whether to warn of overflow.
struct LoadedCoefficients {
  CoefficientSet set;
  bool mayOverflow = false;
};

// The reading cores of the two loaders, from the keyword line on; they write
// nothing. Numbers missing at the end of the text are 0. A wrong keyword line,
// a token that is not a real, an operator bias beyond 32767 in magnitude, or a
// coefficient whose scaled weight doesn't fit 32 bits ends the run with
// " error: Invalid " + name, exit 2.
LoadedCoefficients parseMatrixFile(TextReader& reader, const std::string& name);
LoadedCoefficients parseOperatorFile(TextReader& reader, const std::string& name);

}  // namespace kuv
