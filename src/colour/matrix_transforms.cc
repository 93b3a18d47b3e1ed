#include "colour/matrix_transforms.h"

namespace kuv {}  // namespace kuv
