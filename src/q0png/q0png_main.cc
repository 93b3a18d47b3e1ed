// The q0png command: hands the words and the console to the run.
#include <cstdio>
#include <string>
#include <vector>

#include "q0png/q0png_run.h"

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  return kuv::runQ0png(words, stdout);
}
