// Turning one option word ("-" and a letter) into changes of the run settings.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "driver/run_settings.h"
#include "files/path_rules.h"

namespace kuv {

// What channelOf gives for a character that names no channel: the option then
// acts on R, G and B at once. Not a ChannelId (there slot 0 is unused).
constexpr int kRgbAtOnce = 0;

// 1..6 for r/R, g/G, b/B, h/H, s/S, v/V; kRgbAtOnce for anything else.
int channelOf(char selector);

// `hueUnits` rounded half away from zero, keeping the low 16 bits (so 32768
// gives -32768); empty when the rounded value does not fit a signed 32-bit
// integer.
std::optional<std::int16_t> hueOriginOf(double hueUnits);

// Applies one option word. Its first character is the introducer ("-", or
// "/" under the DOS rules); it is not looked at. Misuse and unknown letters
// end the run (exit 1, with the Japanese help); -e ends it with the English
// help; -p expands a procedure into `arguments` (see procedure_file.h).
void parseOption(std::string_view word, RunSettings& settings, ArgumentList& arguments,
                 std::FILE* console, const PathRules& rules);

}  // namespace kuv
