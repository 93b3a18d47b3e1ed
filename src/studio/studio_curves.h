// Curves drawn on the page: rendered as if kuv read them from the table file their option
// names, and saved as that file by the studio's write rules.
#pragma once

#include <string>
#include <vector>

#include "studio/drawn_curves.h"
#include "studio/studio_engine.h"
#include "studio/studio_evaluation.h"
#include "studio/studio_settings.h"
#include "studio/studio_writes.h"

namespace kuv::studio {

// The settings with each drawn table's name as its option's value, so that the words name it.
StudioSettings withDrawnNames(StudioSettings settings, const std::vector<DrawnTable>& drawn);

// The table file texts that stand in for the files the drawn tables' options name.
HeldTableTexts heldTextsOf(const std::vector<DrawnTable>& drawn);

// Each drawn table's file as kuv's search finds it, and whether it holds the drawn levels.
std::vector<DrawnState> drawnStatesOf(const std::vector<DrawnTable>& drawn);

// POST /api/curve: the table drawn, the settings it belongs to, and the existing files the
// person agreed to replace.
struct CurveSaveRequest {
  DrawnTable table;
  StudioSettings settings;
  std::vector<std::string> replace;
};

struct CurveSaved {
  std::vector<Replacement> confirm;  // not empty: nothing was written, these need a Replace
  std::string file;                  // else the file written
  bool replaced = false;             // it held another table before
};

// Writes the table file of the drawn curves in the current folder (studio/studio_writes.h:
// tableTarget), never over a file kuv reads for the picture (the picture, its headers, the
// other support files of the settings, KUV.PRC, KUV.GTH), and over another table only when
// `replace` names it; the support files listed are then read again. Throws StudioRefusal.
CurveSaved saveCurve(Studio& studio, const CurveSaveRequest& request);

}  // namespace kuv::studio
