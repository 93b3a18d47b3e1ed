// The one way a run ends early: the code that meets an error builds a RunEnd
// holding the exact console bytes and the exit code; only runKuv catches it.
#pragma once

#include <string>
#include <string_view>
#include <utility>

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
  std::string line = "\a error: ";
  line += text;
  line += "\r\n";
  return line;
}

}  // namespace kuv
