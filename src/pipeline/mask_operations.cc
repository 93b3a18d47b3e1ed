#include "pipeline/mask_operations.h"

namespace kuv {}  // namespace kuv
