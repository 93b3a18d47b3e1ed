#include "files/text_reader.h"

namespace kuv {}  // namespace kuv
