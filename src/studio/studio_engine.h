// The studio's engine: the opened picture, previews, procedure saves and applied runs.
// Stand-in declarations until the engine lands; the server builds against these.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace kuv::studio {

struct StudioStart {
  std::string picture;  // word as typed, "" = none
};

struct Studio {
  int width = 64;
  int height = 40;
};

// A request that is malformed or out of range; status is 400, 404, 409, 413 or 422.
struct StudioRefusal {
  int status;
  std::string message;
};

std::unique_ptr<Studio> openStudio(const StudioStart& start);
nlohmann::json describeStudio(const Studio& studio);

struct Rendered {
  nlohmann::json meta;
  std::string after;   // RGB bytes of meta.image
  std::string before;  // the same view before, when asked for
};
Rendered renderPreview(const Studio& studio, const nlohmann::json& request);
nlohmann::json saveProcedure(Studio& studio, const nlohmann::json& request);
nlohmann::json applySettings(Studio& studio, const nlohmann::json& request);
nlohmann::json openPicture(Studio& studio, const nlohmann::json& request);

}  // namespace kuv::studio
