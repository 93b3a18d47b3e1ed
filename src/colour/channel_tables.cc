#include "colour/channel_tables.h"

namespace kuv {}  // namespace kuv
