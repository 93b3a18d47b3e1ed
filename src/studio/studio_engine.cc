// The engine's requests: opening, describing, rendering; saving, applying and reopening.
#include "studio/studio_engine.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <new>
#include <utility>

#include "driver/procedure_file.h"
#include "driver/run_driver.h"
#include "files/file_names.h"
#include "files/file_search.h"
#include "files/header_files.h"
#include "files/path_rules.h"
#include "host/file_identity.h"
#include "host/file_replacement.h"
#include "host/folder_entries.h"
#include "host/memory_streams.h"
#include "run_end.h"
#include "studio/procedure_edit.h"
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
  for (const auto& item : request.items()) {
    const std::string& key = item.key();
    if (std::find_if(keys.begin(), keys.end(), [&](const char* known) { return key == known; }) ==
        keys.end()) {
      refuse(400, "unknown key " + key);
    }
  }
}

// The studio reads nothing outside the picture's folder and the search's places, so a support
// file is named without a folder: the refusal of one that is, or "" for none.
std::string folderRefusalOf(const StudioSettings& settings) {
  const std::optional<std::string> word = supportNameWithFolder(settings);
  return word ? "the studio takes support files from the current folder, PATH, KUVPATH and " +
                    std::string(kLibraryFileName) + " only: " + *word + " names a folder"
              : std::string();
}

StudioSettings decodedSettingsOf(const nlohmann::json& request) {
  return request.contains("settings") ? decodeSettings(request["settings"]) : StudioSettings{};
}

// The settings of a save or an apply, refused with 422 when they name a folder.
StudioSettings settingsOf(const nlohmann::json& request) {
  StudioSettings settings = decodedSettingsOf(request);
  if (const std::string refusal = folderRefusalOf(settings); !refusal.empty()) {
    refuse(422, refusal);
  }
  return settings;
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
  int factor = 1;
};

FitPixels fitPixels(const Studio& studio, const StudioPicture& picture, const PreviewView& view) {
  const int factor = fitFactor(picture.geometry, view.maxWidth, view.maxHeight);
  if (factor == 1) {
    // Not owned: the picture outlives the render.
    return {std::shared_ptr<const std::vector<std::uint8_t>>(
                &picture.pixels, [](const std::vector<std::uint8_t>*) {}),
            picture.geometry, false, 1};
  }
  const ReducedSize size = reducedSize(picture.geometry, factor);
  const ImageGeometry geometry{static_cast<std::int16_t>(size.width),
                               static_cast<std::int16_t>(size.height)};
  // Kept for every factor asked: the copy for factor f holds 1/f^2 of the picture, so all of
  // them together stay below two thirds of it.
  std::lock_guard<std::mutex> hold(studio.reducedLock);
  auto& copy = studio.reduced[factor];
  if (!copy) {
    copy = std::make_shared<const std::vector<std::uint8_t>>(
        reducePixels(picture.pixels, picture.geometry, factor));
  }
  return {copy, geometry, true, factor};
}

// The pixels of a view, before and after, and meta.image.
struct ViewRender {
  std::string after;
  std::span<const std::uint8_t> before;
  nlohmann::json image;
  std::shared_ptr<const std::vector<std::uint8_t>> held;  // what `before` lies in
};

// kuv's result for the whole picture, reduced as the picture is for the fit view.
std::string reducedResult(const StudioPicture& picture, const LinePlan& plan, int factor) {
  const std::string whole = runPlan(plan, picture.pixels, picture.geometry);
  const std::vector<std::uint8_t> reduced =
      reducePixels(std::span(reinterpret_cast<const std::uint8_t*>(whole.data()), whole.size()),
                   picture.geometry, factor);
  return {reduced.begin(), reduced.end()};
}

ViewRender renderFit(const Studio& studio, const StudioPicture& picture, const LinePlan& plan,
                     const PreviewView& view) {
  const FitPixels fit = fitPixels(studio, picture, view);
  const bool neighbourhood = fit.reduced && usesNeighbourhood(plan);
  const bool exact = neighbourhood && view.exact;
  return {exact ? reducedResult(picture, plan,
                                fitFactor(picture.geometry, view.maxWidth, view.maxHeight))
                : runPlan(plan, *fit.pixels, fit.geometry),
          *fit.pixels,
          {{"width", fit.geometry.width},
           {"height", fit.geometry.height},
           {"top", 0},
           {"left", 0},
           {"reduced", fit.reduced},
           {"approximate", neighbourhood && !exact},
           {"fromResult", exact},
           {"sourceWidth", picture.geometry.width},
           {"sourceHeight", picture.geometry.height}},
          fit.pixels};
}

// Columns [first, last) of each row of `rows` (`width` pixels a row).
std::string columnsOf(std::span<const std::uint8_t> rows, int width, std::pair<int, int> columns) {
  const std::size_t lineSize = std::size_t(width) * 3;
  const std::size_t from = std::size_t(columns.first) * 3;
  const std::size_t size = std::size_t(columns.second - columns.first) * 3;
  std::string kept;
  kept.reserve(rows.size() / lineSize * size);
  for (std::size_t line = 0; line + lineSize <= rows.size(); line += lineSize) {
    kept.append(reinterpret_cast<const char*>(rows.data() + line + from), size);
  }
  return kept;
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

ViewRender renderRows(const StudioPicture& picture, const LinePlan& plan, const PreviewView& view) {
  const ImageGeometry geometry = picture.geometry;
  const auto [first, last] = view.rows.value_or(std::pair{0, int{geometry.height}});
  if (last > geometry.height) {
    refuse(400, "view: rows lie beyond the picture's " + std::to_string(geometry.height) + " rows");
  }
  const auto columns = view.columns.value_or(std::pair{0, int{geometry.width}});
  if (columns.second > geometry.width) {
    refuse(400,
           "view: columns lie beyond the picture's " + std::to_string(geometry.width) + " columns");
  }
  RowsRun run = runPlanOnRows(plan, picture.pixels, geometry, first, last);
  const std::size_t lineSize = std::size_t(geometry.width) * 3;
  std::span<const std::uint8_t> before =
      std::span(picture.pixels)
          .subspan(std::size_t(first) * lineSize, std::size_t(last - first) * lineSize);
  std::shared_ptr<const std::vector<std::uint8_t>> held;
  // Only the columns the window shows travel: the rows are computed whole.
  if (columns.first != 0 || columns.second != geometry.width) {
    run.bytes = columnsOf(bytesOf(run.bytes), geometry.width, columns);
    const std::string kept = columnsOf(before, geometry.width, columns);
    held = std::make_shared<const std::vector<std::uint8_t>>(kept.begin(), kept.end());
    before = *held;
  }
  return {std::move(run.bytes),
          before,
          {{"width", columns.second - columns.first},
           {"height", last - first},
           {"top", first},
           {"left", columns.first},
           {"reduced", false},
           {"approximate", false},
           {"fromResult", false},
           {"sourceWidth", geometry.width},
           {"sourceHeight", geometry.height},
           {"rowsComputed", {run.computed.first, run.computed.second}}},
          held};
}

// A band's histograms come from a copy at most this many pixels on a side, so that they cover
// the whole picture at the cost of a small render.
constexpr int kHistogramSide = 1024;

// The histograms of the picture, or of its copy reduced `factor` times: the same for every
// render, so counted once.
nlohmann::json beforeHistograms(const Studio& studio, int factor,
                                std::span<const std::uint8_t> pixels) {
  std::lock_guard<std::mutex> hold(studio.reducedLock);
  nlohmann::json& counted = studio.beforeHistograms[factor];
  if (counted.is_null()) {
    counted = histogramsOf(pixels);
  }
  return counted;
}

// The whole picture's histograms before and after: of the view itself when it shows the whole
// picture (a fit view, perhaps reduced), else of a reduced copy filtered by the plan.
nlohmann::json wholeHistograms(const Studio& studio, const StudioPicture& picture,
                               const LinePlan& plan, const PreviewView& view,
                               const ViewRender& shown) {
  if (view.fit || (shown.image["height"] == picture.geometry.height &&
                   shown.image["width"] == picture.geometry.width)) {
    const int factor = view.fit ? fitFactor(picture.geometry, view.maxWidth, view.maxHeight) : 1;
    return {{"before", beforeHistograms(studio, factor, shown.before)},
            {"after", histogramsOf(shown.after)},
            {"reduced", shown.image["reduced"]}};
  }
  PreviewView sampled;
  sampled.maxWidth = kHistogramSide;
  sampled.maxHeight = kHistogramSide;
  const FitPixels sample = fitPixels(studio, picture, sampled);
  return {{"before", beforeHistograms(studio, sample.factor, *sample.pixels)},
          {"after", histogramsOf(runPlan(plan, *sample.pixels, sample.geometry))},
          {"reduced", sample.reduced}};
}

bool hasPictureExtension(const std::string& name) {
  const std::string extension = splitFileName(name, kHostRules).extension;
  return equalIgnoringCase(extension, ".q0") || equalIgnoringCase(extension, ".png");
}

// The Q0 and PNG files of `folder`, sorted: the only names openPicture opens.
std::vector<std::string> pictureNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const std::string& entry : folderEntries(folder.empty() ? "." : folder)) {
    if (hasPictureExtension(entry) && isFoundFile(folder + entry)) {
      names.push_back(entry);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool readWhole(const std::string& path, std::string& bytes) {
  FileHandle file = openForReading(path);
  if (!file) {
    return false;
  }
  char block[4096];
  std::size_t count = 0;
  while ((count = std::fread(block, 1, sizeof block, file.get())) > 0) {
    bytes.append(block, count);
  }
  return std::ferror(file.get()) == 0;
}

// `bytes` as the file `path` in one step, through a temporary file beside the file it names
// (where its links lead): a failure at any point keeps the old file whole.
bool replaceFileWith(const std::string& path, const std::string& bytes) {
  const std::string target = writtenFile(path);
  if (target.empty() || (isFoundFile(target) && !mayWrite(target))) {
    return false;
  }
  ReplacementFile replacement = createReplacementFor(target);
  if (!replacement.file) {
    return false;
  }
  const bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), replacement.file.get()) == bytes.size();
  const bool closed = std::fclose(replacement.file.release()) == 0;
  if (!written || !closed || !putInPlaceOf(replacement.name, target)) {
    std::remove(replacement.name.c_str());
    return false;
  }
  return true;
}

// The first line of a run's message, without its bell and CR LF.
std::string lineOf(const std::string& message) {
  std::string line = message.substr(0, message.find("\r\n"));
  line.erase(std::remove(line.begin(), line.end(), '\a'), line.end());
  return line;
}

std::string outputWordOf(const nlohmann::json& request) {
  if (!request.contains("output") || !request["output"].is_string()) {
    refuse(400, "output must be a string");
  }
  std::string output = request["output"];
  if (output.empty() || output[0] == '-' || output.find('/') != std::string::npos ||
      output.find('\0') != std::string::npos) {
    refuse(422, "the output is a name in the current folder, not beginning with -");
  }
  return output;
}

// The output word a render's command line shows: the request's, else the last one applied,
// with the refusal Apply would give it ("" when none).
struct ShownOutput {
  std::string word;
  std::string refusal;
};

ShownOutput shownOutputOf(const Studio& studio, const nlohmann::json& request) {
  if (!request.contains("output")) {
    return {studio.output, ""};
  }
  try {
    return {outputWordOf(request), ""};
  } catch (const StudioRefusal& refusal) {
    if (refusal.status != 422) {
      throw;
    }
    return {request["output"], refusal.message};
  }
}

// The settings as kuv judges them on the command line shown; the studio's own refusals (a
// support file in a folder, never read; an output Apply would refuse) take kuv's place, so
// that the words and the command line stay current.
Evaluation judgedSettings(const StudioSettings& settings, const std::string& input,
                          const ShownOutput& output) {
  const std::string folderRefusal = folderRefusalOf(settings);
  if (folderRefusal.empty() && output.refusal.empty()) {
    return evaluateSettings(settings, input, output.word);
  }
  Evaluation evaluation;
  evaluation.words = wordsOf(settings);
  evaluation.refused =
      folderRefusal.empty()
          ? nlohmann::json{{"text", output.refusal}, {"group", "output"}}
          : nlohmann::json{{"text", folderRefusal},
                           {"group", supportNameWithFolder(settings)->substr(1, 1)}};
  return evaluation;
}

}  // namespace

std::unique_ptr<Studio> openStudio(const StudioStart& start) {
  auto studio = std::make_unique<Studio>();
  if (!start.picture.empty()) {
    studio->picture = readPicture(start.picture);
    studio->folder = splitFileName(studio->picture->name, kHostRules).directory;
  }
  studio->support = listSupportFiles();
  return studio;
}

nlohmann::json describeStudio(const Studio& studio) {
  const std::string procedures = procedureFilePath();
  return {{"version", "KUV " + std::string(kVersion)},
          {"picture", studio.picture ? pictureJson(*studio.picture) : nlohmann::json()},
          {"pictures", pictureNames(studio.folder)},
          {"procedureFile", procedures.empty() ? nlohmann::json() : nlohmann::json(procedures)},
          {"procedureFileName", kProcedureFile.fileName},
          {"procedureNameLength", kProcedureFile.nameLength},
          {"procedures", listProcedures(procedures)},
          {"support", studio.support},
          {"output", studio.output}};
}

Rendered renderPreview(const Studio& studio, const nlohmann::json& request) {
  requireKeys(request, {"settings", "view", "output"});
  const StudioSettings settings = decodedSettingsOf(request);
  const PreviewView view =
      decodeView(request.contains("view") ? request["view"] : nlohmann::json());
  const StudioPicture& picture = pictureOf(studio);
  const ShownOutput output = shownOutputOf(studio, request);
  const Evaluation evaluation = judgedSettings(settings, picture.word, output);
  std::vector<std::string> words = wordTexts(evaluation.words);
  words.push_back(picture.word);
  words.push_back(output.word);
  Rendered rendered;
  rendered.meta = {{"words", wordTexts(evaluation.words)},
                   {"commandLine", commandLineOf(words)},
                   {"messages", evaluation.messages},
                   {"refused", evaluation.refused},
                   {"curves", nullptr},
                   {"matrices", false},
                   {"histograms", nullptr},
                   {"image", nullptr}};
  if (!evaluation.plan) {
    return rendered;
  }
  const LinePlan& plan = *evaluation.plan;
  ViewRender shown =
      view.fit ? renderFit(studio, picture, plan, view) : renderRows(picture, plan, view);
  rendered.meta["image"] = shown.image;
  rendered.meta["curves"] = curvesOf(plan);
  // The curves are the channel tables alone: a matrix mixes the channels before them.
  rendered.meta["matrices"] = plan.useRgbMatrix || plan.useHsvMatrix;
  rendered.meta["histograms"] = wholeHistograms(studio, picture, plan, view, shown);
  rendered.after = std::move(shown.after);
  if (view.before) {
    rendered.before = std::string(shown.before.begin(), shown.before.end());
  }
  return rendered;
}

nlohmann::json saveProcedure(Studio& studio, const nlohmann::json& request) {
  requireKeys(request, {"name", "settings"});
  if (!request.contains("name") || !request["name"].is_string()) {
    refuse(400, "name must be a string");
  }
  const std::string name = request["name"];
  const StudioSettings settings = settingsOf(request);
  // A procedure kuv would refuse to run is no look to keep.
  const Evaluation evaluation =
      evaluateSettings(settings, studio.picture ? studio.picture->word : "in", studio.output);
  if (!evaluation.refused.is_null()) {
    refuse(422, evaluation.refused["text"]);
  }
  std::string path = procedureFilePath();
  if (path.empty()) {
    path = kProcedureFile.fileName;
  }
  std::string old;
  if (isFoundFile(path) && !readWhole(path, old)) {
    refuse(409, "Can't open " + path);
  }
  const std::string line =
      procedureLineOf(name, wordTexts(wordsOf(settings)), procedureTextIn(old, name));
  const EditedFile edited = withProcedureLine(old, name, line);
  if (!replaceFileWith(path, edited.bytes)) {
    refuse(409, "Can't write " + path);
  }
  return {{"file", path}, {"replaced", edited.replaced}, {"line", line}};
}

nlohmann::json applySettings(Studio& studio, const nlohmann::json& request) {
  requireKeys(request, {"settings", "output"});
  const StudioSettings settings = settingsOf(request);
  const StudioPicture& picture = pictureOf(studio);
  const std::string output = outputWordOf(request);
  if (picture.kind != "q0") {
    refuse(409, "kuv reads Q0 pictures: convert it first (q0png -r " + picture.name + " ...)");
  }
  std::vector<std::string> words = wordTexts(wordsOf(settings));
  words.push_back(picture.word);
  words.push_back(output);
  CapturedOutput console;
  const int code = runKuv(words, console.file(), HelpEncoding::kUtf8);
  studio.output = output;
  nlohmann::json written = nlohmann::json::array();
  if (code == 0) {
    const std::string image = buildFileName(output, ".q0", false, kHostRules);
    written.push_back(image);
    const ImageHeaders headers = findImageHeaders(picture.name, kHostRules);
    for (const auto& [kind, found] : {std::pair{".fal", headers.fal}, {".ipr", headers.ipr}}) {
      const std::string header = headerNameOf(image, kind, kHostRules);
      if (!found.empty() && isFoundFile(header)) {
        written.push_back(header);
      }
    }
  }
  return {{"exitCode", code}, {"console", console.text()}, {"written", written}};
}

nlohmann::json openPicture(Studio& studio, const nlohmann::json& request) {
  requireKeys(request, {"name"});
  if (!request.contains("name") || !request["name"].is_string()) {
    refuse(400, "name must be a string");
  }
  const std::string name = request["name"];
  const std::vector<std::string> names = pictureNames(studio.folder);
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    refuse(404, "no picture " + name + " in the listing");
  }
  try {
    studio.picture = readPicture(studio.folder + name);
  } catch (const RunEnd& end) {
    refuse(422, lineOf(end.message));
  }
  const std::lock_guard<std::mutex> hold(studio.reducedLock);
  studio.reduced.clear();
  studio.beforeHistograms.clear();
  return describeStudio(studio);
}

}  // namespace kuv::studio
