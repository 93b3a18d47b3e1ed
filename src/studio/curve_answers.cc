// Drawn curves' answers as JSON.
#include "studio/curve_answers.h"

#include <string>

namespace kuv::studio {

nlohmann::json drawnJson(const std::vector<DrawnState>& states) {
  nlohmann::json drawn = nlohmann::json::array();
  for (const DrawnState& state : states) {
    drawn.push_back({{"option", std::string(1, state.option)},
                     {"file", state.file},
                     {"saved", state.saved},
                     {"levels", state.levels}});
  }
  return drawn;
}

nlohmann::json saveCurveAnswer(Studio& studio, const CurveSaveRequest& request) {
  const CurveSaved saved = saveCurve(studio, request);
  if (!saved.confirm.empty()) {
    nlohmann::json confirm = nlohmann::json::array();
    for (const Replacement& replacement : saved.confirm) {
      confirm.push_back({{"file", replacement.file}, {"description", replacement.description}});
    }
    return {{"confirm", confirm}};
  }
  return {{"file", saved.file}, {"replaced", saved.replaced}};
}

}  // namespace kuv::studio
