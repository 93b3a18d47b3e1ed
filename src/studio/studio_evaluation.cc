// kuv's word loop and set-up on the page's settings, and where each of its messages belongs.
#include "studio/studio_evaluation.h"

#include <array>
#include <new>
#include <string_view>
#include <utility>

#include "console_text.h"
#include "driver/run_driver.h"
#include "host/memory_streams.h"
#ifdef KUV_STUDIO_PNG
#include "lut/lut_run.h"
#endif
#include "run_end.h"

namespace kuv::studio {
namespace {

// Console text as lines without CR LF and without the bell.
std::vector<std::string> consoleLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      ++at;
    } else if (text[at] != '\a') {
      line += text[at];
    }
  }
  if (!line.empty()) {
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string kindOf(const std::string& line) {
  if (line.find(" error: ") != std::string::npos) {
    return "error";
  }
  return line.rfind(" warning: ", 0) == 0 ? "warning" : "info";
}

nlohmann::json messageOf(const std::string& text, const std::string& group) {
  return {{"text", text}, {"kind", kindOf(text)}, {"group", group}};
}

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

// The support files a run reads, in the order it reads them, with the start of their "using"
// line and the group of the control that names them.
struct SupportRead {
  std::string_view usingLine;
  std::string group;
};

std::vector<SupportRead> supportReads(const RunSettings& run, const StudioSettings& settings) {
  const std::array<std::pair<bool, SupportRead>, 5> all = {{
      {!run.rgbMatrixFile.empty(),
       {"using RGB transform matrix: ", settings.rgbMatrix.empty() ? "procedure" : "m"}},
      {!run.hsvMatrixFile.empty(),
       {"using HSV transform matrix: ", settings.hsvMatrix.empty() ? "procedure" : "n"}},
      {!run.operatorFile.empty(),
       {"using mask operator: ", settings.valueOperator.empty() ? "procedure" : "o"}},
      {!run.rgbTableFile.empty(),
       {"using RGB transform table : ", settings.rgbTable.empty() ? "procedure" : "t"}},
      {!run.hsvTableFile.empty(),
       {"using HSV transform table : ", settings.hsvTable.empty() ? "procedure" : "u"}},
  }};
  std::vector<SupportRead> reads;
  for (const auto& [named, read] : all) {
    if (named) {
      reads.push_back(read);
    }
  }
  return reads;
}

// The set-up's lines: each "using" line and the warnings after it belong to its file, and an
// error to the first file named that got no "using" line.
void placeSetupLines(const std::vector<std::string>& lines, const std::vector<SupportRead>& reads,
                     Evaluation& evaluation) {
  std::size_t done = 0;
  std::string group = "files";
  for (const std::string& line : lines) {
    for (std::size_t at = done; at < reads.size(); ++at) {
      if (line.rfind(reads[at].usingLine, 0) == 0) {
        group = reads[at].group;
        done = at + 1;
      }
    }
    if (kindOf(line) == "error") {
      group = done < reads.size() ? reads[done].group : "files";
      evaluation.refused = {{"text", line}, {"group", group}};
    }
    evaluation.messages.push_back(messageOf(line, group));
  }
}

void refuse(Evaluation& evaluation, const std::string& message, const std::string& group) {
  std::string text = " error: kuv shows its help and stops";
  for (const std::string& line : consoleLines(message)) {
    if (kindOf(line) == "error") {
      text = line;
      break;
    }
  }
  evaluation.messages.push_back(messageOf(text, group));
  evaluation.refused = {{"text", text}, {"group", group}};
}

// kuv-lut's own judgement of the words kuv read.
nlohmann::json exportRefusalOf(const RunSettings& run) {
#ifdef KUV_STUDIO_PNG
  try {
    refuseNeighbourhood(run);
  } catch (const RunEnd& end) {
    return consoleLines(end.message).front();
  }
  return nullptr;
#else
  static_cast<void>(run);
  return " error: kuv-lut is not built here";
#endif
}

}  // namespace

Evaluation evaluateSettings(const StudioSettings& settings, const std::string& inputWord,
                            const std::string& outputWord) {
  Evaluation evaluation;
  evaluation.words = wordsOf(settings);
  if (std::optional<char> letter = selectorClash(settings)) {
    refuse(evaluation, errorLine(std::string("Misuse of option -") + *letter), "rgb");
    return evaluation;
  }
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
    try {
      evaluation.plan = loadLinePlan(run, setup.file());
    } catch (const RunEnd& end) {
      print(setup.file(), end.message);
    }
    placeSetupLines(consoleLines(setup.text()), supportReads(run, settings), evaluation);
    if (!evaluation.refused.is_null()) {
      evaluation.plan.reset();
    }
  } catch (const std::bad_alloc&) {
    evaluation.plan.reset();
    refuse(evaluation, errorLine("Not enough memory"), "files");
  }
  return evaluation;
}

}  // namespace kuv::studio
