#include "driver/procedure_file.h"

namespace kuv {}  // namespace kuv
