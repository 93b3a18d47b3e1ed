// The settings judged as kuv judges them: its word loop and set-up, in process, with the
// console captured and each message placed beside the control that caused it.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "pipeline/line_pipeline.h"
#include "studio/studio_settings.h"

namespace kuv::studio {

struct Evaluation {
  // Not implicit: clang-tidy takes json's default construction for one that may throw.
  Evaluation() : messages(nlohmann::json::array()) {}
  std::vector<StudioWord> words;  // the settings' own words, in the page's order
  nlohmann::json messages;        // [{"text", "kind", "group"}], as kuv prints them
  nlohmann::json refused;         // null, or {"text", "group"}: kuv would not run
  nlohmann::json exportRefusal;   // null, or the line kuv-lut refuses the look with
  std::optional<LinePlan> plan;   // the pixels' plan, when kuv would run
};

// Runs readRunWords on the settings' words followed by `inputWord` and `outputWord`, then
// loadLinePlan, as a run would before it opens its input. Texts are the console lines without
// CR LF and bell; " error: " lines are "error", " warning: " lines "warning", the rest "info".
// A look that kuv-lut would refuse for its neighbourhood options gets its line as
// exportRefusal (always, where kuv-lut is not built).
Evaluation evaluateSettings(const StudioSettings& settings, const std::string& inputWord,
                            const std::string& outputWord);

// The texts of table files that stand in for those -t and -u name ("": the file named is read),
// as drawn tables not yet written.
struct HeldTableTexts {
  std::string rgb;
  std::string hsv;
};

// The same, with the table files of `held` read where the files their options name would be.
Evaluation evaluateSettings(const StudioSettings& settings, const std::string& inputWord,
                            const std::string& outputWord, const HeldTableTexts& held);

}  // namespace kuv::studio
