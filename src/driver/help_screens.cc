#include "driver/help_screens.h"

namespace kuv {}  // namespace kuv
