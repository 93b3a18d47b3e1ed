// The pixels a view of the picture shows, before and after, through kuv's line pipeline, and
// the whole picture's histograms beside them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pipeline/line_pipeline.h"
#include "studio/studio_engine.h"
#include "studio/studio_preview.h"

namespace kuv::studio {

// The pixels of a view, before and after, and what they show.
struct ViewRender {
  std::string after;
  std::span<const std::uint8_t> before;
  ViewImage image;
  std::shared_ptr<const std::vector<std::uint8_t>> held;  // what `before` lies in, when not the
                                                          // picture itself
};

// The fit view: the picture, or its copy reduced only as far as the view needs; with a
// neighbourhood option and view.exact, kuv's full-size result reduced.
ViewRender renderFit(const Studio& studio, const StudioPicture& picture, const LinePlan& plan,
                     const PreviewView& view);

// The full view: view.rows (all by default) computed whole, view.columns of them kept. Rows or
// columns beyond the picture throw StudioRefusal 400.
ViewRender renderRows(const StudioPicture& picture, const LinePlan& plan, const PreviewView& view);

// The whole picture's histograms, of the view itself when it shows the whole picture, else of
// a copy at most 1024 pixels a side filtered by the plan.
WholeHistograms wholeHistograms(const Studio& studio, const StudioPicture& picture,
                                const LinePlan& plan, const PreviewView& view,
                                const ViewRender& shown);

}  // namespace kuv::studio
