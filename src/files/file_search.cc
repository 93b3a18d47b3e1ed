#include "files/file_search.h"

namespace kuv {}  // namespace kuv
