// The answers of the contact sheet and of a thumbnail, encoded at the server's edge: each a
// JSON head and the RGB bytes after it (the framing of a render, studio/studio_server.h).
#pragma once

#include <string>

#include "studio/contact_sheet.h"
#include "studio/picture_thumbnails.h"

namespace kuv::studio {

// {"total", "first", "perSheet", "width", "height", "reduced", "looks": [{"name", "words",
// "settings", "refused", "fromResult", "approximate"}]}; "settings" and "refused" null when
// there are none.
std::string sheetHead(const ContactSheet& sheet);
// The pictures of the looks that kuv runs, in the looks' order.
std::string sheetPixels(const ContactSheet& sheet);

// {"width", "height", "sourceWidth", "sourceHeight"}.
std::string thumbnailHead(const Thumbnail& thumbnail);

}  // namespace kuv::studio
