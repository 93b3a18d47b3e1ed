#include "driver/option_parser.h"

namespace kuv {}  // namespace kuv
