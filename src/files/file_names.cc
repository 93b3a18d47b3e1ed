#include "files/file_names.h"

namespace kuv {}  // namespace kuv
