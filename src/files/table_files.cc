#include "files/table_files.h"

namespace kuv {}  // namespace kuv
