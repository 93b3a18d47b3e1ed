#include "files/header_files.h"

namespace kuv {}  // namespace kuv
