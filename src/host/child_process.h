// Starting a program with a given environment and collecting its output: the one place the
// whole-program tests meet the host's process calls (posix_spawn, or CreateProcess).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kuv {

struct ChildRun {
  int exitCode = -1;   // -1 when it could not start or did not exit normally
  std::string output;  // standard output, exact bytes
  std::string errors;  // standard error
};

// Runs command[0] with the words after it, standard input empty (the null device), and
// exactly `environment` ("NAME=value" entries) as its environment.
ChildRun runChild(const std::vector<std::string>& command,
                  const std::vector<std::string>& environment);

// This process's environment, "NAME=value" entries.
std::vector<std::string> currentEnvironment();

// The form in which the host compares a variable name: Windows ignores its case.
std::string environmentKey(std::string_view name);

}  // namespace kuv
