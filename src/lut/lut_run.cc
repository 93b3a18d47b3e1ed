// The kuv-lut command line: kuv's word loop and set-up, the refusals, the table written.
#include "lut/lut_run.h"

#include <charconv>
#include <string_view>
#include <utility>

#include "console_text.h"
#include "driver/help_screens.h"
#include "driver/run_driver.h"
#include "files/output_file.h"
#include "files/path_rules.h"
#include "lut/look_table.h"
#include "lut/table_files.h"
#include "run_end.h"
#include "version.h"

namespace kuv {
namespace {

constexpr std::string_view kUsage =
    "usage:\r\n"
    " kuv-lut [kuv options] [--level N | --size N] out_filename\r\n"
    "e.g.:\r\n"
    " kuv-lut -pSEPIA sepia.png         the look as a Hald picture of level 16\r\n"
    " kuv-lut -twarm -as1.1 warm.cube   the look as a .cube table of size 33\r\n"
    "options:\r\n"
    " --level N    Hald level of a .png, 2..16 (default 16: 4096 x 4096, every colour)\r\n"
    " --size N     size of a .cube, 2..256 (default 33)\r\n"
    " --help       this help, ending with exit code 0\r\n"
    " --version    the name and version of kuv-lut\r\n"
    " -e           kuv's options\r\n"
    "The look is read as kuv reads it (procedures, support files). -f, -z, -o\r\n"
    "and -w read the pixels around each pixel: no table can hold them.\r\n";

[[noreturn]] void endWithUsage(std::string message) {
  endRun(ExitCode::kCommandLine, std::move(message), HelpScreen::kJapanese);
}

int valueOf(const std::vector<std::string>& words, std::size_t at, int smallest, int largest) {
  const std::string& option = words[at];
  const std::string range = std::to_string(smallest) + ".." + std::to_string(largest);
  if (at + 1 == words.size()) {
    endWithUsage(errorLine(option + " needs a number, " + range));
  }
  const std::string& text = words[at + 1];
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || text[0] == '-' || error != std::errc() || end != text.data() + text.size() ||
      value < smallest || value > largest) {
    endWithUsage(errorLine(option + " must be " + range + ": " + text));
  }
  return value;
}

bool endsWith(const std::string& name, std::string_view extension) {
  if (name.size() < extension.size()) {
    return false;
  }
  for (std::size_t at = 0; at < extension.size(); ++at) {
    const char byte = name[name.size() - extension.size() + at];
    const char lower = byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
    if (lower != extension[at]) {
      return false;
    }
  }
  return true;
}

std::string titleOf(const LutCommand& command) {
  std::string title = "kuv";
  for (const std::string& word : command.kuvWords) {
    // The output name is no part of the look.
    if (!word.empty() && kHostRules.optionStart.find(word[0]) != std::string_view::npos) {
      title += " " + word;
    }
  }
  return title;
}

void writeTable(const RunSettings& settings, const LutCommand& command, std::FILE* console) {
  const TableKind kind = tableKindOf(settings.outputName, command);
  refuseNeighbourhood(settings);
  const LinePlan plan = loadLinePlan(settings, console);
  const int level = command.level.value_or(kDefaultHaldLevel);
  const int size = command.size.value_or(kDefaultCubeSize);
  print(console, writingLine(kind == TableKind::kHald ? "Hald level " + std::to_string(level)
                                                      : "LUT_3D_SIZE " + std::to_string(size),
                             settings.outputName));
  OutputFile output(settings.outputName, Leftover::kNothing);
  if (output.file() == nullptr) {
    output.failWrite();
  }
  if (kind == TableKind::kHald) {
    writeHaldPicture(plan, level, output);
  } else {
    writeCubeTable(plan, size, titleOf(command), output);
  }
  if (!output.close() || !output.commit()) {
    output.failWrite();
  }
  print(console, "done ...\r\n");
}

}  // namespace

void answerHelpWords(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (word == "--help") {
      endRun(ExitCode::kSuccess, "", HelpScreen::kJapanese);
    }
    if (word == "--version") {
      endRun(ExitCode::kSuccess, "kuv-lut " + std::string(kVersion) + "\r\n");
    }
  }
}

LutCommand splitLutWords(const std::vector<std::string>& words) {
  LutCommand command;
  for (std::size_t at = 0; at < words.size(); ++at) {
    if (words[at] == "--level") {
      command.level = valueOf(words, at++, kSmallestHaldLevel, kLargestHaldLevel);
    } else if (words[at] == "--size") {
      command.size = valueOf(words, at++, kSmallestEdge, kLargestEdge);
    } else {
      command.kuvWords.push_back(words[at]);
    }
  }
  return command;
}

TableKind tableKindOf(const std::string& outputName, const LutCommand& command) {
  if (endsWith(outputName, ".png")) {
    if (command.size) {
      endRun(ExitCode::kCommandLine, errorLine("--size is for a .cube table: " + outputName));
    }
    return TableKind::kHald;
  }
  if (endsWith(outputName, ".cube")) {
    if (command.level) {
      endRun(ExitCode::kCommandLine, errorLine("--level is for a .png table: " + outputName));
    }
    return TableKind::kCube;
  }
  endRun(ExitCode::kCommandLine, errorLine("Not a .png or .cube name: " + outputName));
}

void refuseNeighbourhood(const RunSettings& settings) {
  std::string options;
  for (const auto& [given, option] : {std::pair{settings.preSmooth, "-f"},
                                      {settings.rankSelect, "-z"},
                                      {settings.useOperator, "-o"},
                                      {settings.absoluteOperator, "-w"}}) {
    if (given) {
      options += options.empty() ? option : std::string(" ") + option;
    }
  }
  if (!options.empty()) {
    endRun(ExitCode::kCommandLine, errorLine("Can't make a lookup table with " + options +
                                             " (reads the pixels around each pixel)"));
  }
}

std::string lutUsageText() {
  return std::string(kUsage);
}

int runLut(const std::vector<std::string>& words, std::FILE* console) {
  return exitCodeOf(
      console,
      [&] {
        answerHelpWords(words);
        print(console, "KUV lookup table export, version " + std::string(kVersion) + "\r\n");
        const LutCommand command = splitLutWords(words);
        writeTable(readLookWords(command.kuvWords, console), command, console);
      },
      [&](HelpScreen screen) {
        if (screen == HelpScreen::kEnglish) {
          print(console, englishHelpText());
        }
        print(console, kUsage);
      });
}

}  // namespace kuv
