#include "colour/hsv.h"

namespace kuv {}  // namespace kuv
