#include "pipeline/line_window.h"

namespace kuv {}  // namespace kuv
