// The contact sheet: each procedure of KUV.PRC rendered as the fit view renders a look.
#include "studio/contact_sheet.h"

#include <algorithm>
#include <utility>

#include "studio/render_slot.h"
#include "studio/studio_evaluation.h"
#include "studio/studio_preview.h"
#include "studio/studio_refusal.h"
#include "studio/studio_support.h"
#include "studio/studio_views.h"

namespace kuv::studio {
namespace {

SheetLook lookOf(const Studio& studio, const ListedProcedure& procedure, const PreviewView& view) {
  SheetLook look;
  look.name = procedure.name;
  look.words = procedure.words;
  look.settings = procedure.settings;
  StudioSettings named;
  named.procedure = look.name;
  const StudioPicture& picture = *studio.picture;
  const Evaluation evaluation = evaluateSettings(named, picture.word, studio.output);
  if (!evaluation.plan) {
    look.refused = evaluation.refused ? evaluation.refused->text : std::string("kuv refused it");
    return look;
  }
  ViewRender shown = renderFit(studio, picture, *evaluation.plan, view);
  look.fromResult = shown.image.fromResult;
  look.approximate = shown.image.approximate;
  look.pixels = std::move(shown.after);
  return look;
}

}  // namespace

ContactSheet renderSheet(const Studio& studio, const SheetRequest& request) {
  if (!studio.picture) {
    throw StudioRefusal{409, "no picture is open"};
  }
  if (request.side < 1 || request.side > kLargestSheetSide) {
    throw StudioRefusal{
        400, "sheet: side must be a whole number from 1 to " + std::to_string(kLargestSheetSide)};
  }
  const std::vector<ListedProcedure> procedures = listProcedures(procedureFilePath());
  ContactSheet sheet;
  sheet.total = procedures.size();
  if (request.first != 0 && request.first >= sheet.total) {
    throw StudioRefusal{
        400, "sheet: first lies beyond the " + std::to_string(sheet.total) + " procedures"};
  }
  sheet.first = request.first;
  PreviewView view;
  view.maxWidth = request.side;
  view.maxHeight = request.side;
  view.exact = true;
  const ImageGeometry geometry = studio.picture->geometry;
  const ReducedSize size = reducedSize(geometry, fitFactor(geometry, request.side, request.side));
  sheet.width = size.width;
  sheet.height = size.height;
  sheet.reduced = size.width != geometry.width || size.height != geometry.height;
  const RenderSlot slot(studio);
  const std::size_t last = std::min(sheet.total, sheet.first + kLooksPerSheet);
  for (std::size_t at = sheet.first; at < last; ++at) {
    sheet.looks.push_back(lookOf(studio, procedures[at], view));
  }
  return sheet;
}

std::string sheetPixels(const ContactSheet& sheet) {
  std::string pixels;
  for (const SheetLook& look : sheet.looks) {
    pixels += look.pixels;
  }
  return pixels;
}

}  // namespace kuv::studio
