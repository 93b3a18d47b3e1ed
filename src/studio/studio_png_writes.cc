// The after picture through q0png's encoder.
#include "studio/studio_png_writes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "console_text.h"
#include "driver/run_driver.h"
#include "files/file_names.h"
#include "files/header_files.h"
#include "files/overwrite_checks.h"
#include "files/path_rules.h"
#include "host/memory_streams.h"
#include "q0png/png_bridge.h"
#include "run_end.h"
#include "studio/studio_preview.h"
#include "studio/studio_refusal.h"

namespace kuv::studio {
namespace {

// kuv's words and set-up, the overwrite checks q0png makes, the pipeline and the encoder: the
// console and exit code of that run.
WriteAnswer runToPng(const StudioPicture& picture, const StudioSettings& settings,
                     const std::string& output) {
  std::vector<std::string> words = wordTexts(wordsOf(settings));
  words.push_back(picture.word);
  words.push_back(output);
  CapturedOutput console;
  WriteAnswer done;
  done.exitCode = exitCodeOf(
      console.file(),
      [&] {
        const LinePlan plan = loadLinePlan(readRunWords(words, console.file()), console.file());
        const InputNames input{buildFileName(picture.word, ".q0", false, kHostRules), picture.name,
                               findImageHeaders(picture.name, kHostRules)};
        refuseOverwritingInput(output, input, kHostRules);
        print(console.file(), writingLine(picture.name, output));
        const std::string after = runPlan(plan, picture.pixels, picture.geometry);
        const std::size_t line = std::size_t(picture.geometry.width) * 3;
        writePng(output, picture.geometry, [&](int y) {
          return reinterpret_cast<const std::uint8_t*>(after.data()) + std::size_t(y) * line;
        });
      },
      // The words' own refusal is the line before the help: the page shows no help screen.
      [](HelpScreen) {});
  done.console = console.text();
  if (done.exitCode == 0) {
    done.written.push_back(output);
  }
  return done;
}

}  // namespace

WriteAnswer writeAfterPng(const StudioPicture& picture, const StudioSettings& settings,
                          const std::string& output, const std::vector<std::string>& readFiles,
                          const std::vector<std::string>& agreed) {
  const std::string name = checkedOutputWord(output);
  if (!isPngName(name)) {
    throw StudioRefusal{422, "a PNG is written under a name ending in .png: " + name};
  }
  WriteAnswer asked;
  for (Replacement& replacement : replacementsOf({name}, picture, readFiles)) {
    if (std::find(agreed.begin(), agreed.end(), replacement.file) == agreed.end()) {
      asked.unconfirmed.push_back(std::move(replacement));
    }
  }
  return asked.unconfirmed.empty() ? runToPng(picture, settings, name) : asked;
}

}  // namespace kuv::studio
