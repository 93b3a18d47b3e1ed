// The picture after the settings as a PNG file: kuv's set-up and line pipeline over the whole
// picture, then q0png's encoder, written by Apply's rules (studio/studio_writes.h).
#pragma once

#include <string>
#include <vector>

#include "studio/studio_engine.h"
#include "studio/studio_picture.h"
#include "studio/studio_settings.h"

namespace kuv::studio {

// Writes `output` (a name of the current folder that isPngName) as the PNG of exactly the bytes
// `kuv WORDS PICTURE out` writes for the picture, through q0png's encoder: the PNG takes its
// name only when complete, and a run that fails leaves an old file as it was and nothing new.
// Refused (StudioRefusal 422) as Apply refuses its output, never one of `readFiles`; an
// existing file not in `agreed` is returned unconfirmed, untouched. " error: Can't overwrite "
// (exit 2) for the picture or one of its headers, as q0png says it.
WriteAnswer writeAfterPng(const StudioPicture& picture, const StudioSettings& settings,
                          const std::string& output, const std::vector<std::string>& readFiles,
                          const std::vector<std::string>& agreed);

}  // namespace kuv::studio
