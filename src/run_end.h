// The one way a run ends early: the code that meets an error builds a RunEnd
// holding the exact console bytes and the exit code; only exitCodeOf, called
// by each program's entry point, catches it.
#pragma once

#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "console_text.h"

namespace kuv {

enum class ExitCode : int { kSuccess = 0, kCommandLine = 1, kFile = 2, kNoMemory = 203 };

// Which help screen runKuv prints after the message (the help's encoding
// depends on the console, which only the entry point knows).
enum class HelpScreen { kNone, kJapanese, kEnglish };

struct RunEnd {
  ExitCode code;
  std::string message;  // exact bytes, printed before the help screen
  HelpScreen help = HelpScreen::kNone;
};

[[noreturn]] inline void endRun(ExitCode code, std::string message,
                                HelpScreen help = HelpScreen::kNone) {
  throw RunEnd{code, std::move(message), help};
}

// "\a error: " + text + CR LF: the console line of every error but one.
inline std::string errorLine(std::string_view text) {
  std::string line = "\a";
  line += kErrorMark;
  line += text;
  line += "\r\n";
  return line;
}

// The one catch of a program: calls `run`, and prints the RunEnd it ends with
// (its message, then printHelp(end.help) unless that is kNone) or, when memory
// runs out, " error: Not enough memory". Flushes the console and returns the
// exit code: 0 when `run` returns, else the RunEnd's code or 203.
template <typename Run, typename PrintHelp>
int exitCodeOf(std::FILE* console, Run&& run, PrintHelp&& printHelp) {
  ExitCode code = ExitCode::kSuccess;
  try {
    run();
  } catch (const RunEnd& end) {
    print(console, end.message);
    if (end.help != HelpScreen::kNone) {
      printHelp(end.help);
    }
    code = end.code;
  } catch (const std::bad_alloc&) {
    print(console, errorLine("Not enough memory"));
    code = ExitCode::kNoMemory;
  }
  std::fflush(console);
  return static_cast<int>(code);
}

}  // namespace kuv
