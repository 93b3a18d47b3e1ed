// The run's spine: words, checks, set-up of geometry, buffers and tables, the stream, the end.
#include "driver/run_driver.h"

#include <string_view>

#include "console_text.h"
#include "driver/option_parser.h"
#include "driver/run_settings.h"
#include "files/dos_lookup.h"
#include "files/file_names.h"
#include "files/header_files.h"
#include "files/matrix_files.h"
#include "files/output_file.h"
#include "files/overwrite_checks.h"
#include "files/path_rules.h"
#include "files/table_files.h"
#include "host/file_identity.h"
#include "host/stop_signals.h"
#include "host/terminal.h"
#include "pipeline/line_pipeline.h"
#include "run_end.h"
#include "version.h"

namespace kuv {
namespace {

bool isOptionWord(std::string_view word) {
  // "/" starts an absolute path on POSIX, so only the DOS rules take it as an option.
  return !word.empty() && kHostRules.optionStart.find(word[0]) != std::string_view::npos;
}

ArgumentList argumentsOf(const std::vector<std::string>& words) {
  ArgumentList arguments;
  arguments.wordCount = words.size();
  for (std::size_t slot = 0; slot < kArgumentSlots && slot < words.size(); ++slot) {
    arguments.words[slot] = cut(words[slot], kHostRules.lengths.commandWord);
  }
  return arguments;
}

// The word loop: options into the settings, the rest into the names: the input and the output
// image, or the output alone for a run that reads no image.
RunSettings readWords(ArgumentList& arguments, std::FILE* console, int nameCount) {
  RunSettings settings;
  int fileNameCount = 0;
  while (arguments.nextWord <= arguments.wordCount) {
    // At the top of every pass, so a procedure that outgrew the list stops here.
    if (arguments.wordCount > kArgumentSlots) {
      endRun(ExitCode::kCommandLine, errorLine("Too many options"));
    }
    const std::string word = arguments.words[arguments.nextWord - 1];
    ++arguments.nextWord;
    if (isOptionWord(word)) {
      parseOption(word, settings, arguments, console, kHostRules);
      continue;
    }
    std::string name = buildFileName(word, ".q0", false, kHostRules);
    if (++fileNameCount > nameCount) {
      endRun(ExitCode::kCommandLine, errorLine("Too many filenames"), HelpScreen::kJapanese);
    }
    (fileNameCount < nameCount ? settings.inputName : settings.outputName) = std::move(name);
  }
  if (fileNameCount < nameCount) {
    endRun(ExitCode::kCommandLine, arguments.nextWord > 1 ? errorLine("No filename(s)") : "",
           HelpScreen::kJapanese);
  }
  if (settings.useOperator && settings.rankSelect) {
    endRun(ExitCode::kCommandLine, errorLine("Can't use -o and -z at once"));
  }
  return settings;
}

// The input image as found, open, with the headers found beside it.
struct InputImage {
  FileHandle file;
  std::string name;  // as found: what messages show
  ImageHeaders headers;
};

InputImage openInput(const RunSettings& settings) {
  const std::string& completed = settings.inputName;
  InputImage input;
  input.name = findInputFile(completed, ".q0", kHostRules);
  input.file = openForReading(input.name);
  if (!input.file) {
    endRun(ExitCode::kFile, errorLine("Can't open " + input.name));
  }
  input.headers = findImageHeaders(input.name, kHostRules);
  // Writing over the input or its own header would lose them, and creating a file named like
  // them (in any letter case, or through a symlink that leads nowhere) would give later runs a
  // false one.
  refuseOverwritingInput(settings.outputName, {completed, input.name, input.headers}, kHostRules);
  return input;
}

}  // namespace

LinePlan loadLinePlan(const RunSettings& settings, std::FILE* console) {
  return loadLinePlan(settings, console, [](char) {});
}

LinePlan loadLinePlan(const RunSettings& settings, std::FILE* console,
                      const std::function<void(char option)>& beforeFile) {
  return loadLinePlan(settings, console, beforeFile, HeldTables{});
}

LinePlan loadLinePlan(const RunSettings& settings, std::FILE* console,
                      const std::function<void(char option)>& beforeFile, const HeldTables& held) {
  const auto named = [&](const std::string& name, char option) {
    if (!name.empty()) {
      beforeFile(option);
    }
    return !name.empty();
  };
  LinePlan plan;
  if (named(settings.rgbMatrixFile, 'm')) {
    plan.rgbMatrix = loadMatrixFile(settings.rgbMatrixFile, MatrixKind::kRgb, console, kHostRules);
  }
  if (named(settings.hsvMatrixFile, 'n')) {
    plan.hsvMatrix = loadMatrixFile(settings.hsvMatrixFile, MatrixKind::kHsv, console, kHostRules);
  }
  if (named(settings.operatorFile, 'o')) {
    plan.operatorSet = loadOperatorFile(settings.operatorFile, console, kHostRules);
  }
  ChannelTables& tables = plan.tables;
  const auto loadTable = [&](const std::string& name, char option, std::string_view kind,
                             ChannelId first, TextReader* reader) {
    const auto at = static_cast<std::size_t>(first);
    if (named(name, option) && reader != nullptr) {
      loadHeldTransformTable(*reader, name, kind, tables[at], tables[at + 1], tables[at + 2],
                             console);
    } else {
      loadTransformTable(name, kind, tables[at], tables[at + 1], tables[at + 2], console,
                         kHostRules);
    }
  };
  loadTable(settings.rgbTableFile, 't', "RGB", kRed, held.rgb);
  loadTable(settings.hsvTableFile, 'u', "HSV", kHue, held.hsv);
  buildChannelTables(tables, settings.corrections);
  plan.useRgbMatrix = settings.useRgbMatrix;
  plan.needHsv = needsHsv(settings);
  plan.useHsvMatrix = settings.useHsvMatrix;
  plan.hueOrigin = settings.hueOrigin;
  plan.mask = MaskSettings{.preSmooth = settings.preSmooth,
                           .rankSelect = settings.rankSelect,
                           .rank = settings.rank,
                           .useOperator = settings.useOperator,
                           .absoluteOperator = settings.absoluteOperator};
  return plan;
}

namespace {

void processImage(const RunSettings& settings, std::FILE* console,
                  const std::function<bool()>& stopped) {
  InputImage input = openInput(settings);
  ImageGeometry geometry = resolveImageGeometry(input.headers, console, kHostRules);
  LineBuffers buffers = allocateLineBuffers(geometry);
  LinePlan plan = loadLinePlan(settings, console);
  print(console, writingLine(input.name, settings.outputName));
  // A run that fails keeps the file that had the name; where none had, the lines
  // written stay under it.
  OutputFile output(settings.outputName, Leftover::kPartialOutput);
  if (output.file() == nullptr) {
    output.failWrite();
  }
  runLinePipeline({input.file.get(), output.file(), console, input.name, settings.outputName,
                   isTerminal(console)},
                  geometry, plan, buffers);
  input.file.reset();
  if (stopped()) {
    output.discard();
    endRun(ExitCode::kFile, "");
  }
  const HeldStops stops;  // a stop waits until image and headers are in place
  // A failed final flush loses image data: that is a write error, not success.
  if (!output.close() || !output.commit()) {
    endRun(ExitCode::kFile, "\r\n" + errorLine("Can't write " + settings.outputName));
  }
  const InputNames names{settings.inputName, input.name, input.headers};
  copyHeaderFile(names, settings.outputName, ".fal", kHostRules);
  copyHeaderFile(names, settings.outputName, ".ipr", kHostRules);
  print(console, "\r\ndone ...\r\n");
}

}  // namespace

RunSettings readRunWords(const std::vector<std::string>& words, std::FILE* console) {
  ArgumentList arguments = argumentsOf(words);
  return readWords(arguments, console, 2);
}

RunSettings readLookWords(const std::vector<std::string>& words, std::FILE* console) {
  ArgumentList arguments = argumentsOf(words);
  return readWords(arguments, console, 1);
}

int runKuv(const std::vector<std::string>& words, std::FILE* console, HelpEncoding helpEncoding) {
  return runKuv(words, console, helpEncoding, [] { return false; });
}

int runKuv(const std::vector<std::string>& words, std::FILE* console, HelpEncoding helpEncoding,
           const std::function<bool()>& stopped) {
  return exitCodeOf(
      console,
      [&] {
        print(console, "KUV colour correction filter, version " + std::string(kVersion) + "\r\n");
        processImage(readRunWords(words, console), console, stopped);
      },
      [&](HelpScreen screen) {
        if (screen == HelpScreen::kEnglish) {
          print(console, englishHelpText());
        } else if (helpEncoding == HelpEncoding::kUtf8) {
          printForReader(console, usageText(helpEncoding));
        } else {
          print(console, usageText(helpEncoding));
        }
      });
}

}  // namespace kuv
