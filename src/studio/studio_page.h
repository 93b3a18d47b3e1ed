// The page's files, embedded into the program when it is built.
#pragma once

#include <string_view>

namespace kuv::studio {

struct PageFile {
  std::string_view bytes;
  std::string_view type;  // the Content-Type to send
};

// The file served at `path` ("/", and "/rules.js", "/controls.js", "/transport.js", "/plots.js",
// "/view.js", "/readout.js", "/studio.js" and "/studio.css" of page/), or nullptr.
const PageFile* findPageFile(std::string_view path);

}  // namespace kuv::studio
