// The settings judged as kuv judges them: its word loop and set-up, in process, with the
// console captured and each message placed beside the control that caused it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pipeline/line_pipeline.h"
#include "studio/studio_settings.h"

namespace kuv::studio {

enum class MessageKind { kInfo, kWarning, kError };

// A console line of kuv, and the control group it belongs to (StudioWord's groups, "files"
// for the set-up's own lines, "output" for the output word).
struct PlacedLine {
  std::string text;
  std::string group;
};

struct StudioMessage {
  std::string text;
  MessageKind kind = MessageKind::kInfo;
  std::string group;
};

struct Evaluation {
  std::vector<StudioWord> words;             // the settings' own words, in the page's order
  std::vector<StudioMessage> messages;       // as kuv prints them
  std::optional<PlacedLine> refused;         // the line kuv would not run with
  std::optional<std::string> exportRefusal;  // the line kuv-lut refuses the look with
  std::optional<LinePlan> plan;              // the pixels' plan, when kuv would run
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
