// The looks of the procedure file in use, each shown small on the opened picture: a contact
// sheet computed by kuv's own set-up and line pipeline.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "studio/studio_engine.h"
#include "studio/studio_settings.h"

namespace kuv::studio {

// A sheet holds at most kLooksPerSheet looks; a procedure file with more is shown a page at a
// time. Each picture fits within side x side, side at most kLargestSheetSide.
constexpr std::size_t kLooksPerSheet = 12;
constexpr int kLargestSheetSide = 512;

struct SheetRequest {
  int side = 160;         // 1..kLargestSheetSide
  std::size_t first = 0;  // the first procedure of the page, in the file's order
};

struct SheetLook {
  std::string name;   // the procedure's name, as the file has it
  std::string words;  // the text kuv expands for it
  // The settings the page's controls show for those words; none when they can't.
  std::optional<StudioSettings> settings;
  std::string refused;       // kuv's line when it would not run -pNAME ("" when it runs)
  bool fromResult = false;   // kuv's full-size result reduced (a neighbourhood option)
  bool approximate = false;  // a neighbourhood option on the reduced copy itself
  std::string pixels;        // width x height x 3 bytes, R, G, B; empty when refused
};

struct ContactSheet {
  std::size_t total = 0;  // the procedures the file defines
  std::size_t first = 0;
  int width = 0;   // each picture's size: the picture's copy reduced as a fit view
  int height = 0;  // within side x side would reduce it
  bool reduced = false;
  std::vector<SheetLook> looks;  // from `first`, at most kLooksPerSheet
};

// Each look is what `kuv -pNAME picture out` writes, on the picture's reduced copy, or for a
// neighbourhood option (-f, -z, -o) kuv's full-size result reduced, as the exact fit view is.
// Holds one render slot while it runs. Throws StudioRefusal 409 without a picture, 400 for a
// side out of range or a first beyond the procedures (0 is always allowed).
ContactSheet renderSheet(const Studio& studio, const SheetRequest& request);

// The pictures of the looks that kuv runs, one after the other in the looks' order.
std::string sheetPixels(const ContactSheet& sheet);

}  // namespace kuv::studio
