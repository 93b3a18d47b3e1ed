// The server's edge: each request body decoded once into the engine's typed request, so that
// past here nothing reads the wire format. Each decoder throws StudioRefusal 400 for a body that
// is not an object, a key it does not know, or a value of the wrong kind.
#pragma once

#include <nlohmann/json.hpp>

#include "studio/contact_sheet.h"
#include "studio/picture_thumbnails.h"
#include "studio/studio_curves.h"
#include "studio/studio_engine.h"

namespace kuv::studio {

// The "settings" of a request. Missing keys are "not set"; "z" is a text or a whole number
// (read as its decimal text); a text holding a NUL byte is refused too.
StudioSettings decodeSettings(const nlohmann::json& object);
// The "view" of a render: null for the default view.
PreviewView decodeView(const nlohmann::json& object);
// {"t": table, "u": table}, each optional; a table is {"name": string, and for -t "r", "g",
// "b" (for -u "h", "s", "v"), each optional: [[input, output], ...]}. A curve left out is the
// straight line from [0, 0] to [255, 255]; checkCurvePoints judges the points.
std::vector<DrawnTable> decodeDrawnTables(const nlohmann::json& object);
// {"settings", "view", "output", "curves", "compare"}, each optional.
RenderRequest decodeRenderRequest(const nlohmann::json& body);
// {"name": string, "settings"}.
SaveRequest decodeSaveRequest(const nlohmann::json& body);
// {"settings", "output": string, "replace": [string, ...]}: the body of an apply or an export.
WriteRequest decodeWriteRequest(const nlohmann::json& body);
// {"name": string}.
OpenRequest decodeOpenRequest(const nlohmann::json& body);
// {"settings", "points": [[x, y], ...], "curves"}: whole numbers, their count and range the
// engine's; "curves" as a render's.
ReadoutRequest decodeReadoutRequest(const nlohmann::json& body);
// {"side": whole number, "first": whole number}, each optional.
SheetRequest decodeSheetRequest(const nlohmann::json& body);
// {"name": string, "side": whole number}, the side optional.
ThumbnailRequest decodeThumbnailRequest(const nlohmann::json& body);
// {"settings", "folder": string, "pictures": [string, ...]}; without "pictures", all of them.
BatchRequest decodeBatchRequest(const nlohmann::json& body);
// {}.
BatchStopRequest decodeBatchStopRequest(const nlohmann::json& body);
// The "from" of a status request: "" for 0, else a whole number of at most 9 digits.
std::size_t decodeOutcomeIndex(const std::string& text);
// {"curves": exactly one table, "settings", "replace": [string, ...]}, the last two optional.
CurveSaveRequest decodeCurveSaveRequest(const nlohmann::json& body);

}  // namespace kuv::studio
