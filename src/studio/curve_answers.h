// The answers about drawn curves, as the page reads them: encoded here, at the server's edge.
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "studio/studio_curves.h"

namespace kuv::studio {

// [{"option": "t" or "u", "file", "saved": true or false, "levels": [[256 levels] x 3]}],
// beside a render's meta.
nlohmann::json drawnJson(const std::vector<DrawnState>& states);

// POST /api/curve: saveCurve's answer, {"confirm": [{"file", "description"}]} when nothing was
// written, else {"file", "replaced"}.
nlohmann::json saveCurveAnswer(Studio& studio, const CurveSaveRequest& request);

}  // namespace kuv::studio
