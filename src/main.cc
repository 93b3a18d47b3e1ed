// The kuv command: hands the words and the console to the run driver.
#include <cstdio>
#include <string>
#include <vector>

#include "driver/run_driver.h"
#include "host/command_line.h"
#include "host/terminal.h"

int main(int argc, char** argv) {
  kuv::useBinaryStandardOutput();
  const std::vector<std::string> words = kuv::commandWords(argc, argv);
  return kuv::runKuv(words, stdout, kuv::helpEncodingFor(kuv::standardOutputDescriptor()));
}
