// Turning one option word ("-" and a letter) into changes of the run settings.
#pragma once

#include <cstdio>
#include <string_view>

#include "driver/run_settings.h"
#include "files/dialect.h"

namespace kuv {

// 1..6 for r/R, g/G, b/B, h/H, s/S, v/V; 0 for anything else.
int channelOf(char selector);

// Applies one option word. Misuse and unknown letters end the run (exit 1,
// with the Japanese help); -e ends it with the English help; -p expands a
// procedure into `arguments` (see procedure_file.h).
void parseOption(std::string_view word, RunSettings& settings, ArgumentList& arguments,
                 std::FILE* console, Dialect dialect);

}  // namespace kuv
