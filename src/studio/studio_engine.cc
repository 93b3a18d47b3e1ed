// The engine's requests: opening, describing, rendering; saving, applying and reopening.
#include "studio/studio_engine.h"

#include <algorithm>
#include <initializer_list>
#include <new>
#include <utility>

#include "files/dialect.h"
#include "files/file_names.h"
#include "studio/studio_evaluation.h"
#include "studio/studio_preview.h"
#include "studio/studio_settings.h"
#include "studio/studio_support.h"
#include "version.h"

namespace kuv::studio {
namespace {

[[noreturn]] void refuse(int status, const std::string& message) {
  throw StudioRefusal{status, message};
}

const StudioPicture& pictureOf(const Studio& studio) {
  if (!studio.picture) {
    refuse(409, "no picture is open");
  }
  return *studio.picture;
}

// The keys of a request object, each checked against the ones it may hold.
void requireKeys(const nlohmann::json& request, std::initializer_list<const char*> keys) {
  if (!request.is_object()) {
    refuse(400, "the request must be a JSON object");
  }
  for (const auto& [key, value] : request.items()) {
    if (std::find_if(keys.begin(), keys.end(), [&](const char* known) { return key == known; }) ==
        keys.end()) {
      refuse(400, "unknown key " + key);
    }
  }
}

StudioSettings settingsOf(const nlohmann::json& request) {
  return request.contains("settings") ? decodeSettings(request["settings"]) : StudioSettings{};
}

nlohmann::json pictureJson(const StudioPicture& picture) {
  return {
      {"name", picture.name},
      {"width", picture.geometry.width},
      {"height", picture.geometry.height},
      {"sizeFrom", picture.sizeFrom.empty() ? nlohmann::json() : nlohmann::json(picture.sizeFrom)},
      {"notes", picture.notes},
      {"kind", picture.kind}};
}

// The pixels a fit view shows: the picture itself when it fits, else its reduced copy.
struct FitPixels {
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;
  ImageGeometry geometry;
  bool reduced = false;
};

FitPixels fitPixels(const Studio& studio, const StudioPicture& picture, const PreviewView& view) {
  const int factor = fitFactor(picture.geometry, view.maxWidth, view.maxHeight);
  if (factor == 1) {
    // Not owned: the picture outlives the render.
    return {std::shared_ptr<const std::vector<std::uint8_t>>(
                &picture.pixels, [](const std::vector<std::uint8_t>*) {}),
            picture.geometry, false};
  }
  const ReducedSize size = reducedSize(picture.geometry, factor);
  const ImageGeometry geometry{static_cast<std::int16_t>(size.width),
                               static_cast<std::int16_t>(size.height)};
  std::lock_guard<std::mutex> hold(studio.reducedLock);
  auto& copy = studio.reduced[factor];
  if (!copy) {
    copy = std::make_shared<const std::vector<std::uint8_t>>(
        reducePixels(picture.pixels, picture.geometry, factor));
  }
  return {copy, geometry, true};
}

std::string asText(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

}  // namespace

std::unique_ptr<Studio> openStudio(const StudioStart& start) {
  auto studio = std::make_unique<Studio>();
  if (!start.picture.empty()) {
    studio->picture = readPicture(start.picture);
    studio->folder = splitFileName(studio->picture->name, kHostDialect).directory;
  }
  studio->support = listSupportFiles();
  return studio;
}

nlohmann::json describeStudio(const Studio& studio) {
  const std::string procedures = procedureFilePath();
  return {{"version", "KUV " + std::string(kVersion)},
          {"picture", studio.picture ? pictureJson(*studio.picture) : nlohmann::json()},
          {"pictures", nlohmann::json::array()},
          {"procedureFile", procedures.empty() ? nlohmann::json() : nlohmann::json(procedures)},
          {"procedures", listProcedures(procedures)},
          {"support", studio.support},
          {"output", studio.output}};
}

Rendered renderPreview(const Studio& studio, const nlohmann::json& request) {
  requireKeys(request, {"settings", "view"});
  const StudioSettings settings = settingsOf(request);
  const PreviewView view =
      decodeView(request.contains("view") ? request["view"] : nlohmann::json());
  const StudioPicture& picture = pictureOf(studio);
  const Evaluation evaluation = evaluateSettings(settings, picture.word, studio.output);
  std::vector<std::string> words = wordTexts(evaluation.words);
  words.push_back(picture.word);
  words.push_back(studio.output);
  Rendered rendered;
  rendered.meta = {{"words", wordTexts(evaluation.words)},
                   {"commandLine", commandLineOf(words)},
                   {"messages", evaluation.messages},
                   {"refused", evaluation.refused},
                   {"curves", nullptr},
                   {"histograms", nullptr},
                   {"image", nullptr}};
  if (!evaluation.plan) {
    return rendered;
  }
  const LinePlan& plan = *evaluation.plan;
  std::vector<std::uint8_t> after;
  std::span<const std::uint8_t> before;
  nlohmann::json image = {{"sourceWidth", picture.geometry.width},
                          {"sourceHeight", picture.geometry.height}};
  FitPixels fit;
  if (view.fit) {
    fit = fitPixels(studio, picture, view);
    after = runPlan(plan, *fit.pixels, fit.geometry);
    before = *fit.pixels;
    image.update({{"width", fit.geometry.width},
                  {"height", fit.geometry.height},
                  {"top", 0},
                  {"reduced", fit.reduced}});
  } else {
    const auto [first, last] = view.rows.value_or(std::pair{0, int{picture.geometry.height}});
    if (last > picture.geometry.height) {
      refuse(400, "view: rows lie beyond the picture's " + std::to_string(picture.geometry.height) +
                      " rows");
    }
    std::pair<int, int> computed;
    after = runPlanOnRows(plan, picture.pixels, picture.geometry, first, last, computed);
    const std::size_t lineSize = std::size_t(picture.geometry.width) * 3;
    before = std::span(picture.pixels)
                 .subspan(std::size_t(first) * lineSize, std::size_t(last - first) * lineSize);
    image.update({{"width", picture.geometry.width},
                  {"height", last - first},
                  {"top", first},
                  {"reduced", false},
                  {"rowsComputed", {computed.first, computed.second}}});
  }
  rendered.meta["image"] = image;
  rendered.meta["curves"] = curvesOf(plan);
  rendered.meta["histograms"] = {{"before", histogramsOf(before)}, {"after", histogramsOf(after)}};
  rendered.after = asText(after);
  if (view.before) {
    rendered.before = std::string(before.begin(), before.end());
  }
  return rendered;
}

nlohmann::json saveProcedure(Studio& /*studio*/, const nlohmann::json& /*request*/) {
  refuse(409, "saving is not ready yet");
}

nlohmann::json applySettings(Studio& /*studio*/, const nlohmann::json& /*request*/) {
  refuse(409, "apply is not ready yet");
}

nlohmann::json openPicture(Studio& /*studio*/, const nlohmann::json& /*request*/) {
  refuse(409, "opening is not ready yet");
}

}  // namespace kuv::studio
