#include "colour/coefficient_sets.h"

namespace kuv {}  // namespace kuv
