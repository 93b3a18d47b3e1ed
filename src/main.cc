// The kuv command: hands the words and the console to the run driver.
#include <cstdio>
#include <string>
#include <vector>

#include "driver/run_driver.h"
#include "host/terminal.h"

int main(int argc, char** argv) {
  kuv::useBinaryStandardOutput();
  std::vector<std::string> words(argv + 1, argv + argc);
  return kuv::runKuv(words, stdout, kuv::helpEncodingFor(kuv::standardOutputDescriptor()));
}
