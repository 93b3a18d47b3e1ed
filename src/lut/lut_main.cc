// The kuv-lut command: hands the words and the console to the run.
#include <cstdio>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/terminal.h"
#include "lut/lut_run.h"

int main(int argc, char** argv) {
  kuv::useBinaryStandardOutput();
  const std::vector<std::string> words = kuv::commandWords(argc, argv);
  return kuv::runLut(words, stdout);
}
