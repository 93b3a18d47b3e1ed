// One whole run of the program: words in, console text, files and an exit code out.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "driver/help_screens.h"

namespace kuv {

// Every way out of the program comes back here as the exit code (0, 1, 2, 203).
int runKuv(const std::vector<std::string>& words, std::FILE* console, HelpEncoding helpEncoding);

}  // namespace kuv
