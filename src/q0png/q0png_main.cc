// The q0png command: hands the words and the console to the run.
#include <cstdio>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/terminal.h"
#include "q0png/q0png_run.h"

int main(int argc, char** argv) {
  kuv::useBinaryStandardOutput();  // the lines end in CR LF already
  const std::vector<std::string> words = kuv::commandWords(argc, argv);
  return kuv::runQ0png(words, stdout);
}
