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

// How the words and entries below are written: in the host's own bytes (Windows: its ANSI
// code page, as a program's narrow calls take them), or in UTF-8, in which a Windows test
// gives characters that the code page lacks, as a console or a shortcut can. A POSIX host
// takes both as the bytes they are.
enum class ChildText { kHostBytes, kUtf8 };

// Runs command[0] with the words after it, standard input empty (the null device), and
// exactly `environment` ("NAME=value" entries) as its environment.
ChildRun runChild(const std::vector<std::string>& command,
                  const std::vector<std::string>& environment,
                  ChildText text = ChildText::kHostBytes);

// A child started and not waited for: its output and errors on the null device, this
// process's environment. Ended by waitForChild (and killChild before it, to stop it early).
struct StartedChild {
  long long id = -1;  // -1 when it could not start
};
StartedChild startChild(const std::vector<std::string>& command);

// Stops the child at once, wherever it is (SIGKILL; TerminateProcess): nothing of it runs on.
void killChild(const StartedChild& child);

// Waits for the child to end and releases it: its exit code; -1 when it did not exit normally
// (POSIX: killed; a child killed on Windows ends with 1).
int waitForChild(const StartedChild& child);

// This process's environment, "NAME=value" entries.
std::vector<std::string> currentEnvironment(ChildText text = ChildText::kHostBytes);

// The form in which the host compares a variable name: Windows ignores its case.
std::string environmentKey(std::string_view name);

}  // namespace kuv
