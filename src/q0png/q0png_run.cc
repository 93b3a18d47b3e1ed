// The q0png command line, the choice of conversion and the one place a run ends.
#include "q0png/q0png_run.h"

#include <string_view>
#include <utility>

#include "files/file_names.h"
#include "files/path_rules.h"
#include "q0png/png_bridge.h"
#include "run_end.h"
#include "version.h"

namespace kuv {
namespace {

// Turns the command words into one conversion and each way out into an exit code. parseQ0pngWords
// either returns two completed names or ends the run through endRun. runQ0png does the parsing and
// the conversion inside exitCodeOf, so an ending from either comes back as its return value, with
// the usage printed when the ending asks for a help screen.
constexpr std::string_view kUsage =
    "usage:\r\n"
    " q0png [options] in_filename out_filename\r\n"
    "e.g.:\r\n"
    " q0png chart chart.png       Q0 image chart.q0 (size from chart.fal/.ipr) to PNG\r\n"
    " q0png -r photo.png photo    PNG to Q0 image photo.q0, with photo.ipr\r\n"
    "options:\r\n"
    " -r                          PNG to Q0 (without it: Q0 to PNG)\r\n"
    " -h                          this help\r\n"
    " --help                      this help, ending with exit code 0\r\n"
    " --version                   the name and version of q0png\r\n"
    "Names without an extension get .q0 (the Q0 image) or .png (the PNG).\r\n"
    "PNG to Q0: palette and grey become RGB, 1..4 bits and 16 bits become 8\r\n"
    "(16 bits rounded), alpha is laid over white.\r\n";

// Ends with exit code 1; an empty message leaves the usage to stand alone.
[[noreturn]] void endWithUsage(std::string message) {
  endRun(ExitCode::kCommandLine, std::move(message), HelpScreen::kEnglish);
}

}  // namespace

Q0pngCommand parseQ0pngWords(const std::vector<std::string>& words) {
  if (words.empty()) {
    endWithUsage("");
  }
  Q0pngCommand command;
  std::vector<std::string> names;
  // The words are judged from left to right and the first one that ends the run wins: "none --help
  // -x" shows the help with exit 0 and never reaches -x.
  for (const std::string& word : words) {
    if (word == "-r") {
      command.toQ0 = true;
    } else if (word == "-h") {
      endWithUsage("");
    } else if (word == "--help") {
      endRun(ExitCode::kSuccess, "", HelpScreen::kEnglish);
    } else if (word == "--version") {
      endRun(ExitCode::kSuccess, "q0png " + std::string(kVersion) + "\r\n");
    } else if (word.starts_with("-")) {
      // Has to follow the known options, which start with a dash too. A file whose name starts
      // with one can be given as "./-name".
      endWithUsage(errorLine("Unknown option " + word));
    } else if (names.size() == 2) {
      endWithUsage(errorLine("Too many filenames"));
    } else {
      names.push_back(word);
    }
  }
  // Checked after the loop, because names and options may be mixed.
  if (names.size() < 2) {
    endWithUsage(errorLine("No filename(s)"));
  }
  // The extensions wait until all words are read, since -r may come last: "pic back -r" gives
  // pic.png and back.q0.
  const char* inputExtension = command.toQ0 ? ".png" : ".q0";
  const char* outputExtension = command.toQ0 ? ".q0" : ".png";
  command.inputName = buildFileName(names[0], inputExtension, false, kHostRules);
  command.outputName = buildFileName(names[1], outputExtension, false, kHostRules);
  return command;
}

std::string q0pngUsageText() {
  return std::string(kUsage);
}

int runQ0png(const std::vector<std::string>& words, std::FILE* console) {
  return exitCodeOf(
      console,
      [&] {
        // Parsed inside the callback, so that a bad command line ends in an exit code as well.
        const Q0pngCommand command = parseQ0pngWords(words);
        if (command.toQ0) {
          convertPngToQ0(command.inputName, command.outputName, console);
        } else {
          convertQ0ToPng(command.inputName, command.outputName, console);
        }
      },
      [&](HelpScreen) { print(console, kUsage); });
}

}  // namespace kuv
