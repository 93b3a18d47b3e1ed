#include "reference_pipeline.h"

namespace kuv {}  // namespace kuv
