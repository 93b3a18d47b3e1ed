// The server's edge, outward: each answer of the engine written as the JSON the page reads, so
// that nothing before here knows the wire format. Keys are written in sorted order.
#pragma once

#include <nlohmann/json.hpp>

#include "studio/contact_sheet.h"
#include "studio/picture_thumbnails.h"
#include "studio/studio_curves.h"
#include "studio/studio_engine.h"
#include "studio/studio_settings.h"

namespace kuv::studio {

// The object decodeSettings reads, with every key.
nlohmann::json encodeSettings(const StudioSettings& settings);

// GET /api/state and POST /api/open: {"version", "picture", "pictures", "procedureFile",
// "procedureFileName", "procedureNameLength", "procedures", "support", "renderPixels",
// "output"}; a missing picture or procedure file is null.
nlohmann::json encodeAnswer(const StudioState& state);
// The meta of a render: {"words", "commandLine", "messages", "refused", "exportRefusal",
// "curves", "matrices", "histograms", "image", "drawn"}, null for each part a refused render
// lacks; "drawn": [{"option": "t" or "u", "file", "saved", "levels": [[256 levels] x 3]}];
// and "compare": {"words", "refused"} when a look was compared.
nlohmann::json encodeAnswer(const RenderMeta& meta);
// POST /api/save: {"file", "replaced", "line", "madeFrom"}.
nlohmann::json encodeAnswer(const SaveAnswer& saved);
// POST /api/apply and /api/export: {"confirm": [{"file", "description"}]} when the person's
// word is wanted, else {"exitCode", "console", "written"}.
nlohmann::json encodeAnswer(const WriteAnswer& written);

// POST /api/readout: {"points": [{"x", "y", "before": {"r", "g", "b", "h", "s", "v"}, "after":
// the same or null}], "hueOrigin", "refused": kuv's line or null}.
nlohmann::json encodeAnswer(const Readout& readout);
// POST /api/batch: {"total", "folder", "made", "loop", "parallel"}.
nlohmann::json encodeAnswer(const BatchStart& start);
// GET /api/batch and POST /api/batch/stop: {"state" ("none", "running", "stopping",
// "stopped", "finished"), "start", "done", "skipped", "failed", "current", "stoppedAt",
// "outcomes": [{"picture", "failed", "message"}], "next"}.
nlohmann::json encodeAnswer(const BatchStatus& status);
// POST /api/curve: {"confirm": [{"file", "description"}]} when nothing was written, else
// {"file", "replaced"}.
nlohmann::json encodeAnswer(const CurveSaved& saved);
// The head of POST /api/sheet's answer, before sheetPixels: {"total", "first", "perSheet",
// "width", "height", "reduced", "looks": [{"name", "words", "settings", "refused",
// "fromResult", "approximate"}]}; "settings" and "refused" null when there are none.
nlohmann::json encodeAnswer(const ContactSheet& sheet);
// The head of POST /api/thumbnail's answer, before its pixels: {"width", "height",
// "sourceWidth", "sourceHeight"}.
nlohmann::json encodeAnswer(const Thumbnail& thumbnail);

// The JSON text of an answer; bytes that are no UTF-8 become U+FFFD.
std::string answerText(const nlohmann::json& answer);

}  // namespace kuv::studio
