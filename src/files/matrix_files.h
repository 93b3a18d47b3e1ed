// Matrix files ("KUV_MATRIX", nine reals) and operator files ("KUV_OPERATOR", nine and a bias).
#pragma once

#include <cstdio>
#include <string>

#include "colour/coefficient_sets.h"
#include "files/dialect.h"
#include "files/text_reader.h"

namespace kuv {

enum class MatrixKind { kRgb, kHsv };

// Reads one coefficient; adds it to positiveSum when above 0, else its
// magnitude to negativeSum.
double readCoefficient(TextReader& reader, double& positiveSum, double& negativeSum);

// Reads, reports ("using RGB transform matrix: " + name, and the overflow
// warning from a largest magnitude of 128) and returns the set. Errors end the
// run (exit 2).
CoefficientSet loadMatrixFile(std::string& name, MatrixKind kind, std::FILE* console,
                              Dialect dialect);

// As loadMatrixFile, with the bias (-32767..32767) and a warning only above 128.
CoefficientSet loadOperatorFile(std::string& name, std::FILE* console, Dialect dialect);

}  // namespace kuv
