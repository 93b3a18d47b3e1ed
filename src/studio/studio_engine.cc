// The engine's requests: opening, describing, rendering; saving, applying and reopening.
#include "studio/studio_engine.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <new>
#include <utility>

#include "driver/run_driver.h"
#include "files/file_names.h"
#include "files/file_search.h"
#include "files/header_files.h"
#include "files/matrix_files.h"
#include "files/path_rules.h"
#include "files/table_files.h"
#include "host/file_identity.h"
#include "host/folder_entries.h"
#include "host/memory_streams.h"
#ifdef KUV_STUDIO_PNG
#include "lut/lut_run.h"
#endif
#include "run_end.h"
#include "studio/procedure_edit.h"
#include "studio/studio_evaluation.h"
#include "studio/studio_preview.h"
#include "studio/studio_settings.h"
#include "studio/studio_support.h"
#include "studio/studio_writes.h"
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

// The settings of a request. The studio reads nothing outside the picture's folder and the
// search's places, so a support file is named without a folder.
StudioSettings settingsOf(const nlohmann::json& request) {
  StudioSettings settings =
      request.contains("settings") ? decodeSettings(request["settings"]) : StudioSettings{};
  if (const std::optional<std::string> word = supportNameWithFolder(settings)) {
    refuse(422,
           "the studio takes support files from the current folder, PATH, KUVPATH and "
           "KUV.GTH only: " +
               *word + " names a folder");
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
};

void refuseRowsLargerThanARender(std::int64_t width, std::int64_t rows) {
  if (width * rows > kLargestRenderPixels) {
    refuse(413, "view: " + std::to_string(width) + " X " + std::to_string(rows) +
                    " pixels are more than the " + std::to_string(kLargestRenderPixels) +
                    " a render holds: ask for fewer rows");
  }
}

// One of the kRendersAtOnce places, held while it lives.
class RenderSlot {
 public:
  explicit RenderSlot(const Studio& studio) : studio_(studio) { studio_.renderSlots.acquire(); }
  ~RenderSlot() { studio_.renderSlots.release(); }
  RenderSlot(const RenderSlot&) = delete;
  RenderSlot& operator=(const RenderSlot&) = delete;

 private:
  const Studio& studio_;
};

FitPixels fitPixels(const Studio& studio, const StudioPicture& picture, const PreviewView& view) {
  // A window larger than a render holds gets a copy reduced further, not a refusal.
  int factor = fitFactor(picture.geometry, view.maxWidth, view.maxHeight);
  while (std::int64_t{reducedSize(picture.geometry, factor).width} *
             reducedSize(picture.geometry, factor).height >
         kLargestRenderPixels) {
    ++factor;
  }
  if (factor == 1) {
    // Not owned: the picture outlives the render.
    return {std::shared_ptr<const std::vector<std::uint8_t>>(
                &picture.pixels, [](const std::vector<std::uint8_t>*) {}),
            picture.geometry, false};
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
  return {copy, geometry, true};
}

// The pixels of a view, before and after, and meta.image.
struct ViewRender {
  std::string after;
  std::span<const std::uint8_t> before;
  nlohmann::json image;
  std::shared_ptr<const std::vector<std::uint8_t>> held;  // what `before` lies in
};

ViewRender renderFit(const Studio& studio, const StudioPicture& picture, const LinePlan& plan,
                     const PreviewView& view) {
  const FitPixels fit = fitPixels(studio, picture, view);
  return {runPlan(plan, *fit.pixels, fit.geometry),
          *fit.pixels,
          {{"width", fit.geometry.width},
           {"height", fit.geometry.height},
           {"top", 0},
           {"reduced", fit.reduced},
           {"sourceWidth", picture.geometry.width},
           {"sourceHeight", picture.geometry.height}},
          fit.pixels};
}

ViewRender renderRows(const StudioPicture& picture, const LinePlan& plan, const PreviewView& view) {
  const ImageGeometry geometry = picture.geometry;
  const auto [first, last] = view.rows.value_or(std::pair{0, int{geometry.height}});
  if (last > geometry.height) {
    refuse(400, "view: rows lie beyond the picture's " + std::to_string(geometry.height) + " rows");
  }
  refuseRowsLargerThanARender(geometry.width, last - first);
  RowsRun run = runPlanOnRows(plan, picture.pixels, geometry, first, last);
  const std::size_t lineSize = std::size_t(geometry.width) * 3;
  return {std::move(run.bytes),
          std::span(picture.pixels)
              .subspan(std::size_t(first) * lineSize, std::size_t(last - first) * lineSize),
          {{"width", geometry.width},
           {"height", last - first},
           {"top", first},
           {"reduced", false},
           {"sourceWidth", geometry.width},
           {"sourceHeight", geometry.height},
           {"rowsComputed", {run.computed.first, run.computed.second}}},
          nullptr};
}

bool hasPictureExtension(const std::string& name) {
  const std::string extension = splitFileName(name, kHostRules).extension;
  return equalIgnoringCase(extension, ".q0") || equalIgnoringCase(extension, ".png");
}

// The Q0 and PNG files of `folder`, sorted: the only names openPicture opens.
std::vector<std::string> pictureNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const std::string& entry : folderEntries(folder.empty() ? "." : folder)) {
    if (hasPictureExtension(entry) && isRegularFile(folder + entry)) {
      names.push_back(entry);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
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
  return checkedOutputWord(request["output"]);
}

// The replacements the request's "replace" (the names the person agreed to) does not cover.
nlohmann::json unconfirmedOf(const std::vector<Replacement>& replacements,
                             const nlohmann::json& request) {
  const nlohmann::json agreed =
      request.contains("replace") ? request["replace"] : nlohmann::json::array();
  if (!agreed.is_array() ||
      !std::all_of(agreed.begin(), agreed.end(),
                   [](const nlohmann::json& name) { return name.is_string(); })) {
    refuse(400, "replace must be a list of names");
  }
  nlohmann::json unconfirmed = nlohmann::json::array();
  for (const Replacement& replacement : replacements) {
    if (std::find(agreed.begin(), agreed.end(), replacement.file) == agreed.end()) {
      unconfirmed.push_back({{"file", replacement.file}, {"description", replacement.description}});
    }
  }
  return unconfirmed;
}

// The support files kuv reads: those the listing offers, and those a run of `words` names
// (through its procedures too), as the search finds them.
std::vector<std::string> filesKuvReads(const Studio& studio,
                                       const std::vector<std::string>& words) {
  std::vector<std::string> files;
  for (const char* kind : {"tables", "matrices", "operators"}) {
    for (const nlohmann::json& entry : studio.support[kind]) {
      files.push_back(entry["shows"]);
    }
  }
  try {
    CapturedOutput console;
    const RunSettings run = readRunWords(words, console.file());
    for (const auto& [name, extension] : {std::pair{&run.rgbTableFile, kTableExtension},
                                          {&run.hsvTableFile, kTableExtension},
                                          {&run.rgbMatrixFile, kMatrixExtension},
                                          {&run.hsvMatrixFile, kMatrixExtension},
                                          {&run.operatorFile, kOperatorExtension}}) {
      if (!name->empty()) {
        files.push_back(foundSupportFile(*name, extension));
      }
    }
  } catch (const RunEnd&) {
    // Words kuv refuses: the run ends before it writes.
  }
  for (const std::string& file : {procedureFilePath(), libraryFilePath()}) {
    files.push_back(file);
  }
  std::erase(files, std::string{});
  return files;
}

// When each file last changed; nullopt for one that is not there.
using ChangeTimes = std::vector<std::optional<std::filesystem::file_time_type>>;
ChangeTimes changeTimesOf(const std::vector<std::string>& files) {
  ChangeTimes times;
  times.reserve(files.size());
  for (const std::string& file : files) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(file, error);
    times.push_back(error ? std::nullopt : std::optional(time));
  }
  return times;
}

// The files that took a new file since `before`: a header kuv left as it was (it held the bytes
// already, or was not its to write) is not among them.
nlohmann::json changedSince(const std::vector<std::string>& files, const ChangeTimes& before) {
  const ChangeTimes after = changeTimesOf(files);
  nlohmann::json changed = nlohmann::json::array();
  for (std::size_t at = 0; at < files.size(); ++at) {
    if (after[at] && after[at] != before[at]) {
      changed.push_back(files[at]);
    }
  }
  return changed;
}

}  // namespace

std::unique_ptr<Studio> openStudio(const StudioStart& start) {
  // Nothing the studio opens may hold it: a FIFO waits for ever, a device never ends.
  openRegularFilesOnly();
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
          {"procedures", listProcedures(procedures)},
          {"support", studio.support},
          {"renderPixels", kLargestRenderPixels},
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
                   {"exportRefusal", evaluation.exportRefusal},
                   {"curves", nullptr},
                   {"histograms", nullptr},
                   {"image", nullptr}};
  if (!evaluation.plan) {
    return rendered;
  }
  const LinePlan& plan = *evaluation.plan;
  const RenderSlot slot(studio);
  ViewRender shown =
      view.fit ? renderFit(studio, picture, plan, view) : renderRows(picture, plan, view);
  rendered.meta["image"] = shown.image;
  rendered.meta["curves"] = curvesOf(plan);
  rendered.meta["histograms"] = {{"before", histogramsOf(shown.before)},
                                 {"after", histogramsOf(shown.after)}};
  rendered.after = std::move(shown.after);
  if (view.before) {
    rendered.before = std::string(shown.before.begin(), shown.before.end());
  }
  return rendered;
}

nlohmann::json saveProcedure(Studio& studio, const nlohmann::json& request) {
  static_cast<void>(studio);  // the procedure file is found as a run finds it
  requireKeys(request, {"name", "settings"});
  if (!request.contains("name") || !request["name"].is_string()) {
    refuse(400, "name must be a string");
  }
  const std::string name = request["name"];
  const StudioSettings settings = settingsOf(request);
  const std::vector<std::string> words = wordTexts(wordsOf(settings));
  const ProcedureTarget target = procedureTarget(procedureFilePath());
  std::string line;
  bool replaced = false;
  editUnderLock(target.file, target.madeFrom.value_or(target.file), [&](const std::string& old) {
    line = procedureLineOf(name, words, procedureTextIn(old, name));
    EditedFile edited = withProcedureLine(old, name, line);
    replaced = edited.replaced;
    return std::move(edited.bytes);
  });
  return {{"file", target.file},
          {"replaced", replaced},
          {"line", line},
          {"madeFrom", target.madeFrom ? nlohmann::json(*target.madeFrom) : nlohmann::json()}};
}

nlohmann::json applySettings(Studio& studio, const nlohmann::json& request) {
  requireKeys(request, {"settings", "output", "replace"});
  const StudioSettings settings = settingsOf(request);
  const StudioPicture& picture = pictureOf(studio);
  const std::string output = outputWordOf(request);
  if (picture.kind != "q0") {
    refuse(409, "kuv reads Q0 pictures: convert it first (q0png -r " + picture.name + " ...)");
  }
  if (std::optional<char> letter = selectorClash(settings)) {
    refuse(422, std::string(" error: Misuse of option -") + *letter);
  }
  std::vector<std::string> words = wordTexts(wordsOf(settings));
  words.push_back(picture.word);
  words.push_back(output);
  const std::vector<std::string> targets = applyTargets(output, picture);
  const nlohmann::json unconfirmed =
      unconfirmedOf(replacementsOf(targets, picture, filesKuvReads(studio, words)), request);
  if (!unconfirmed.empty()) {
    return {{"confirm", unconfirmed}};
  }
  const ChangeTimes before = changeTimesOf(targets);
  CapturedOutput console;
  const int code = runKuv(words, console.file(), HelpEncoding::kUtf8);
  studio.output = output;
  const nlohmann::json written =
      code == 0 ? changedSince(targets, before) : nlohmann::json::array();
  return {{"exitCode", code}, {"console", console.text()}, {"written", written}};
}

nlohmann::json exportLook(Studio& studio, const nlohmann::json& request) {
  requireKeys(request, {"settings", "output", "replace"});
  const StudioSettings settings = settingsOf(request);
  const StudioPicture& picture = pictureOf(studio);
  const std::string output = outputWordOf(request);
  if (std::optional<char> letter = selectorClash(settings)) {
    refuse(422, std::string(" error: Misuse of option -") + *letter);
  }
#ifdef KUV_STUDIO_PNG
  std::vector<std::string> words = wordTexts(wordsOf(settings));
  std::vector<std::string> kuvWords = words;
  kuvWords.insert(kuvWords.end(), {picture.word, output});
  words.push_back(output);
  // The table is written by Apply's rules: never a support file or a link, and an existing
  // file only on the person's word.
  const std::vector<std::string> targets = {output};
  const nlohmann::json unconfirmed =
      unconfirmedOf(replacementsOf(targets, picture, filesKuvReads(studio, kuvWords)), request);
  if (!unconfirmed.empty()) {
    return {{"confirm", unconfirmed}};
  }
  const ChangeTimes before = changeTimesOf(targets);
  CapturedOutput console;
  const int code = runLut(words, console.file());
  const nlohmann::json written =
      code == 0 ? changedSince(targets, before) : nlohmann::json::array();
  return {{"exitCode", code}, {"console", console.text()}, {"written", written}};
#else
  static_cast<void>(picture);
  refuse(501, "kuv-lut is not built here");
#endif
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
  return describeStudio(studio);
}

}  // namespace kuv::studio
