#include "files/matrix_files.h"

namespace kuv {}  // namespace kuv
