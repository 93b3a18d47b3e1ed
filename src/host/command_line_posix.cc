// The command words and the environment on POSIX hosts: bytes as they are.
#include <cstdlib>

#include "host/command_line.h"

namespace kuv {

std::vector<std::string> commandWords(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::optional<std::string> environmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) {
    return std::nullopt;
  }
  return std::string(value);
}

}  // namespace kuv
