#include "pipeline/line_pipeline.h"

namespace kuv {}  // namespace kuv
