// The sheet's and the thumbnails' heads as JSON.
#include "studio/sheet_answers.h"

#include <nlohmann/json.hpp>

namespace kuv::studio {
namespace {

std::string textOf(const nlohmann::json& head) {
  return head.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string sheetHead(const ContactSheet& sheet) {
  nlohmann::json looks = nlohmann::json::array();
  for (const SheetLook& look : sheet.looks) {
    looks.push_back(
        {{"name", look.name},
         {"words", look.words},
         {"settings", look.settings ? encodeSettings(*look.settings) : nlohmann::json()},
         {"refused", look.refused.empty() ? nlohmann::json() : nlohmann::json(look.refused)},
         {"fromResult", look.fromResult},
         {"approximate", look.approximate}});
  }
  return textOf({{"total", sheet.total},
                 {"first", sheet.first},
                 {"perSheet", kLooksPerSheet},
                 {"width", sheet.width},
                 {"height", sheet.height},
                 {"reduced", sheet.reduced},
                 {"looks", looks}});
}

std::string sheetPixels(const ContactSheet& sheet) {
  std::string pixels;
  for (const SheetLook& look : sheet.looks) {
    pixels += look.pixels;
  }
  return pixels;
}

std::string thumbnailHead(const Thumbnail& thumbnail) {
  return textOf({{"width", thumbnail.width},
                 {"height", thumbnail.height},
                 {"sourceWidth", thumbnail.sourceWidth},
                 {"sourceHeight", thumbnail.sourceHeight}});
}

}  // namespace kuv::studio
