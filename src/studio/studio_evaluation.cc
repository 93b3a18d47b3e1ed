// kuv's word loop and set-up on the page's settings, and where each of its messages belongs.
#include "studio/studio_evaluation.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "console_text.h"
#include "driver/run_driver.h"
#include "files/path_rules.h"
#include "files/text_reader.h"
#include "host/memory_streams.h"
#ifdef KUV_STUDIO_PNG
#include "lut/lut_run.h"
#endif
#include "run_end.h"

namespace kuv::studio {
namespace {

// An error line may follow other text (the progress line it is written over).
MessageKind kindOf(const std::string& line) {
  if (line.find(kErrorMark) != std::string::npos) {
    return MessageKind::kError;
  }
  return line.starts_with(kWarningMark) ? MessageKind::kWarning : MessageKind::kInfo;
}

StudioMessage messageOf(const std::string& text, const std::string& group) {
  return {text, kindOf(text), group};
}

// Puts both file words after the first `count` words, so that each shortened list is still a
// complete command for the word loop.
std::vector<std::string> runWords(const std::vector<StudioWord>& words, std::size_t count,
                                  const std::string& inputWord, const std::string& outputWord) {
  std::vector<std::string> texts;
  for (std::size_t at = 0; at < count; ++at) {
    texts.push_back(words[at].word);
  }
  texts.push_back(inputWord);
  texts.push_back(outputWord);
  return texts;
}

// The group of the first word after which the word loop ends: the word that caused its end.
std::string culpritGroup(const std::vector<StudioWord>& words, const std::string& inputWord,
                         const std::string& outputWord) {
  // Reads the first word alone, then the first two, and so on, throwing the console text away. If
  // two words pass and three end the loop, the group is that of words[2]. With no words at all,
  // only the file words are left to blame.
  for (std::size_t count = 1; count <= words.size(); ++count) {
    try {
      CapturedOutput console;
      readRunWords(runWords(words, count, inputWord, outputWord), console.file());
    } catch (const RunEnd&) {
      return words[count - 1].group;
    }
  }
  return "files";
}

// The group of the control that names a support file: its own, or the procedure's when only
// the procedure's words name it.
std::string supportGroup(char option, const StudioSettings& settings) {
  const std::string* given = option == 'm'   ? &settings.rgbMatrix
                             : option == 'n' ? &settings.hsvMatrix
                             : option == 'o' ? &settings.valueOperator
                             : option == 't' ? &settings.rgbTable
                                             : &settings.hsvTable;
  return given->empty() ? "procedure" : std::string(1, option);
}

// The set-up's console text, cut where each support file's reading began (`starts`: the
// text's length then, and the group of that file): each part's lines belong to its file, and
// the error that ends a run to the file being read.
void placeSetupLines(const std::string& text,
                     const std::vector<std::pair<std::size_t, std::string>>& starts,
                     Evaluation& evaluation) {
  std::size_t from = 0;
  std::string group = "files";
  for (std::size_t part = 0; part <= starts.size(); ++part) {
    const std::size_t to = part < starts.size() ? starts[part].first : text.size();
    for (const std::string& line : consoleLines(text.substr(from, to - from))) {
      if (kindOf(line) == MessageKind::kError) {
        evaluation.refused = PlacedLine{line, group};
      }
      evaluation.messages.push_back(messageOf(line, group));
    }
    if (part < starts.size()) {
      group = starts[part].second;
      from = to;
    }
  }
}

void refuse(Evaluation& evaluation, const std::string& message, const std::string& group) {
  std::string text = " error: kuv shows its help and stops";
  for (const std::string& line : consoleLines(message)) {
    if (kindOf(line) == MessageKind::kError) {
      text = line;
      break;
    }
  }
  evaluation.messages.push_back(messageOf(text, group));
  evaluation.refused = PlacedLine{text, group};
}

// kuv-lut's own judgement of the words kuv read.
std::optional<std::string> exportRefusalOf(const RunSettings& run) {
#ifdef KUV_STUDIO_PNG
  try {
    refuseNeighbourhood(run);
  } catch (const RunEnd& end) {
    return firstConsoleLine(end.message);
  }
  return std::nullopt;
#else
  static_cast<void>(run);
  return " error: kuv-lut is not built here";
#endif
}

// A reader of a held table's text (which outlives it); none for "".
std::optional<TextReader> heldReader(const std::string& text) {
  if (text.empty()) {
    return std::nullopt;
  }
  std::FILE* stream =
      readingStream(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (stream == nullptr) {
    throw std::bad_alloc();
  }
  return TextReader(stream, kHostRules, true);
}

}  // namespace

Evaluation evaluateSettings(const StudioSettings& settings, const std::string& inputWord,
                            const std::string& outputWord) {
  return evaluateSettings(settings, inputWord, outputWord, HeldTableTexts{});
}

Evaluation evaluateSettings(const StudioSettings& settings, const std::string& inputWord,
                            const std::string& outputWord, const HeldTableTexts& held) {
  Evaluation evaluation;
  evaluation.words = wordsOf(settings);
  RunSettings run;
  try {
    CapturedOutput console;
    try {
      run = readRunWords(runWords(evaluation.words, evaluation.words.size(), inputWord, outputWord),
                         console.file());
    } catch (const RunEnd& end) {
      for (const std::string& line : consoleLines(console.text())) {
        evaluation.messages.push_back(messageOf(line, "procedure"));
      }
      refuse(evaluation, end.message, culpritGroup(evaluation.words, inputWord, outputWord));
      return evaluation;
    }
    for (const std::string& line : consoleLines(console.text())) {
      evaluation.messages.push_back(messageOf(line, "procedure"));
    }
    evaluation.exportRefusal = exportRefusalOf(run);
    CapturedOutput setup;
    std::vector<std::pair<std::size_t, std::string>> starts;
    try {
      std::optional<TextReader> rgb = heldReader(held.rgb);
      std::optional<TextReader> hsv = heldReader(held.hsv);
      evaluation.plan = loadLinePlan(
          run, setup.file(),
          [&](char option) {
            starts.emplace_back(setup.text().size(), supportGroup(option, settings));
          },
          HeldTables{rgb ? &*rgb : nullptr, hsv ? &*hsv : nullptr});
    } catch (const RunEnd& end) {
      print(setup.file(), end.message);
    }
    placeSetupLines(setup.text(), starts, evaluation);
    if (evaluation.refused) {
      evaluation.plan.reset();
    }
  } catch (const std::bad_alloc&) {
    evaluation.plan.reset();
    refuse(evaluation, errorLine("Not enough memory"), "files");
  }
  return evaluation;
}

}  // namespace kuv::studio
