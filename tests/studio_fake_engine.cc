// A stand-in engine for building the studio's server and page before the real one is linked:
// a grey ramp picture, settings turned into words naively, the "after" picture inverted.
#include <cstdint>
#include <string>

#include "studio/studio_engine.h"

namespace kuv::studio {

// Answers the studio's engine calls from fixed data, without reading a picture or writing a file.
// openStudio ignores its start values and hands out a default-made studio, whose width and height
// are all that describeStudio and renderPreview take from it. The two therefore report the same
// picture size. saveProcedure and applySettings return ready-made answers, and openPicture just
// describes the current studio again.
std::unique_ptr<Studio> openStudio(const StudioStart&) {
  return std::make_unique<Studio>();
}

nlohmann::json describeStudio(const Studio& studio) {
  // nlohmann::json turns a braced list of pairs that start with a string into an object and other
  // lists into an array. The extra braces round a single entry keep "procedures" and the support
  // lists arrays of objects.
  return {{"version", "KUV 1.0"},
          {"picture",
           {{"name", "ramp.q0"},
            {"width", studio.width},
            {"height", studio.height},
            {"sizeFrom", nullptr},
            {"notes", nlohmann::json::array()},
            {"kind", "q0"}}},
          {"pictures", {"ramp.q0"}},
          {"procedureFile", "KUV.PRC"},
          {"procedures", {{{"name", "WARM"}, {"words", "-twarm -as1.1"}}}},
          {"support",
           {{"tables", {{{"name", "warm"}, {"shows", "WARM.TBL"}}}},
            {"matrices", {{{"name", "sepia"}, {"shows", "SEPIA.MTX"}}}},
            {"operators", {{{"name", "laplace"}, {"shows", "LAPLACE.OPR"}}}}}},
          {"output", "out"}};
}

Rendered renderPreview(const Studio& studio, const nlohmann::json& request) {
  // contains() must come first: operator[] on a const json needs the key to exist.
  if (!request.contains("settings") || !request["settings"].is_object()) {
    throw StudioRefusal{400, "no settings"};
  }
  // Made an array at once, so that a request without usable settings reports [] and not null.
  nlohmann::json words = nlohmann::json::array();
  std::string line = "kuv";
  // Items come in key order, not the order sent: {"t": "warm", "as": "1.1"} gives "kuv -as1.1
  // -twarm ramp out". Values that are empty or no strings add no word.
  for (const auto& [key, value] : request["settings"].items()) {
    if (value.is_string() && !value.get<std::string>().empty()) {
      words.push_back("-" + key + value.get<std::string>());
      line += " -" + key + value.get<std::string>();
    }
  }
  line += " ramp out";
  Rendered rendered;
  const auto size =
      static_cast<std::size_t>(studio.width) * static_cast<std::size_t>(studio.height);
  // Each pixel adds three equal bytes to both pictures. Pixel 300 is 300 % 256 = 44 before and 255
  // - 44 = 211 after.
  for (std::size_t i = 0; i < size; ++i) {
    const auto grey = static_cast<char>(static_cast<std::uint8_t>(i % 256));
    rendered.before.append(3, grey);
    rendered.after.append(3, static_cast<char>(static_cast<std::uint8_t>(255 - (i % 256))));
  }
  // One ramp, entry i holding i, serves as each curve and histogram, whatever the settings.
  nlohmann::json ramp = nlohmann::json::array();
  for (int i = 0; i < 256; ++i) {
    ramp.push_back(i);
  }
  rendered.meta = {{"words", words},
                   {"commandLine", line},
                   {"messages", nlohmann::json::array()},
                   {"refused", nullptr},
                   {"curves", {{"r", ramp}, {"g", ramp}, {"b", ramp}, {"v", ramp}}},
                   {"histograms",
                    {{"before", {{"r", ramp}, {"g", ramp}, {"b", ramp}, {"v", ramp}}},
                     {"after", {{"r", ramp}, {"g", ramp}, {"b", ramp}, {"v", ramp}}}}},
                   {"image",
                    {{"width", studio.width},
                     {"height", studio.height},
                     {"top", 0},
                     {"reduced", false},
                     {"sourceWidth", studio.width},
                     {"sourceHeight", studio.height}}}};
  // A missing "view" or "before" counts as false, so the before picture goes out only when asked
  // for.
  if (!request.value("view", nlohmann::json::object()).value("before", false)) {
    rendered.before.clear();
  }
  return rendered;
}

// Only the name is used: "WARM" gives the line "WARM -a1", whatever settings come with it.
nlohmann::json saveProcedure(Studio&, const nlohmann::json& request) {
  return {{"file", "KUV.PRC"}, {"replaced", false}, {"line", request.value("name", "") + " -a1"}};
}

nlohmann::json applySettings(Studio&, const nlohmann::json&) {
  return {{"exitCode", 0}, {"console", "ramp.q0 => out.q0\r\ndone\r\n"}, {"written", {"out.q0"}}};
}

nlohmann::json openPicture(Studio& studio, const nlohmann::json&) {
  return describeStudio(studio);
}

}  // namespace kuv::studio
