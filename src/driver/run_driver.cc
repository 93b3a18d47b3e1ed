#include "driver/run_driver.h"

namespace kuv {}  // namespace kuv
