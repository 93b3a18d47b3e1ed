// One run of kuv-lut: kuv's words in, a lookup table of the look, console text and an exit code
// out.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "driver/run_settings.h"

namespace kuv {

enum class TableKind { kHald, kCube };

// What the words ask for beyond kuv's own options.
struct LutCommand {
  std::vector<std::string> kuvWords;  // in order, without kuv-lut's own options
  std::optional<int> level;           // --level N
  std::optional<int> size;            // --size N
};

// Ends the run with exit 0 when a word is "--help" (the usage) or "--version" ("kuv-lut " +
// the version), whatever the other words are.
void answerHelpWords(const std::vector<std::string>& words);

// Takes "--level N" and "--size N" (decimal, 2..16 and 2..256) out of the words. A value
// missing, not decimal or out of range ends the run with exit 1, the message and the usage.
LutCommand splitLutWords(const std::vector<std::string>& words);

// The kind of table an output name asks for: ".png" or ".cube" in any case. Ends the run
// (exit 1) for any other name, and for --level with a .cube or --size with a .png.
TableKind tableKindOf(const std::string& outputName, const LutCommand& command);

// Ends the run (exit 1) naming every option of `settings` that reads the pixels around each
// pixel (-f, -z, -o, -w), as no table can hold it.
void refuseNeighbourhood(const RunSettings& settings);

// The usage screen, lines ending CR LF.
std::string lutUsageText();

// Every way out comes back here as the exit code: 0, 1 (command line), 2 (files) or 203
// (out of memory). The words are kuv's (the same parser, procedures, support-file search and
// messages) with one name, the output, plus kuv-lut's own options.
int runLut(const std::vector<std::string>& words, std::FILE* console);

}  // namespace kuv
