// One run of q0png: words in, console text, files and an exit code out.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kuv {

// What the words ask for: the names completed, ".q0" for the Q0 image and
// ".png" for the PNG when they have no extension.
struct Q0pngCommand {
  bool toQ0 = false;  // -r: PNG to Q0
  std::string inputName;
  std::string outputName;
};

// Options ("-r", "-h", "--help", "--version") and two names in any order. No
// words, "-h", an unknown option, or other than two names end the run with
// exit 1 and the usage (after " error: Unknown option " + the word,
// " error: No filename(s)" or " error: Too many filenames"). "--help" ends it
// with the usage and "--version" with "q0png " + the version, both exit 0.
Q0pngCommand parseQ0pngWords(const std::vector<std::string>& words);

// The usage screen, lines ending CR LF.
std::string q0pngUsageText();

// Every way out comes back here as the exit code: 0, 1 (command line), 2
// (files) or 203 (out of memory).
int runQ0png(const std::vector<std::string>& words, std::FILE* console);

}  // namespace kuv
