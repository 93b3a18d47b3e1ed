// A run that changes no byte, copied from file to file by the host as cat copies.
#pragma once

#include <cstdint>

#include "image_geometry.h"
#include "pipeline/line_pipeline.h"
#include "pipeline/line_progress.h"

namespace kuv {

// The copy goes in chunks of whole lines of about this size (at least one), so that the
// progress waits no longer than it may.
inline constexpr std::uint64_t kCopyChunkBytes = std::uint64_t{8} << 20;

// Has the host copy the image between the files (both unbuffered) and ends as the line loop
// would: a refused write at its line, an input that ends early with the lines before the one
// read ahead, the progress up to there (exit 2 both). False when the first chunk moved
// nothing (the host can't copy between these files, or the run ends at once): then nothing
// has moved, and the line loop runs.
bool copyUnchanged(const ImageStreams& streams, ImageGeometry geometry, Progress& progress);

}  // namespace kuv
