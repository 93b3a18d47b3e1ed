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
#include "files/matrix_files.h"
#include "files/path_rules.h"
#include "files/table_files.h"
#include "host/file_identity.h"
#include "host/memory_streams.h"
#ifdef KUV_STUDIO_PNG
#include "lut/lut_run.h"
#endif
#include "console_text.h"
#include "run_end.h"
#include "studio/procedure_edit.h"
#include "studio/render_slot.h"
#include "studio/studio_curves.h"
#include "studio/studio_evaluation.h"
#include "studio/studio_png_writes.h"
#include "studio/studio_preview.h"
#include "studio/studio_settings.h"
#include "studio/studio_support.h"
#include "studio/studio_views.h"
#include "studio/studio_writes.h"
#include "version.h"

namespace kuv::studio {
namespace {

// Answers the studio's requests: each takes JSON, works on one Studio and returns JSON or rendered
// pixels. openStudio builds the state; the request functions then check their keys, decode the
// settings and fetch the open picture, in that order where they need all three. A preview
// evaluates the settings into a plan and runs it on the picture or a reduced copy, while applying
// hands the same kind of words to runKuv. Everything refused here leaves as a StudioRefusal with
// an HTTP-style status: 400 for a malformed request, 404 for an unlisted name, 409 for a state
// that doesn't allow it, 422 for values that can't be used.
[[noreturn]] void refuse(int status, const std::string& message) {
  throw StudioRefusal{status, message};
}

// The reference points into `studio`, so it holds until openPicture assigns another picture.
const StudioPicture& pictureOf(const Studio& studio) {
  if (!studio.picture) {
    refuse(409, "no picture is open");
  }
  return *studio.picture;
}

// The studio reads nothing outside the picture's folder and the search's places, so a support
// file is named without a folder: the refusal of one that is, or "" for none.
std::string folderRefusalOf(const StudioSettings& settings) {
  const std::optional<std::string> word = supportNameWithFolder(settings);
  return word ? "the studio takes support files from the current folder, PATH, KUVPATH and " +
                    std::string(kLibraryFileName) + " only: " + *word + " names a folder"
              : std::string();
}

// The settings of a save, an apply or an export, refused with 422 when they name a folder.
const StudioSettings& refusingFolders(const StudioSettings& settings) {
  if (const std::string refusal = folderRefusalOf(settings); !refusal.empty()) {
    refuse(422, refusal);
  }
  return settings;
}

PictureFacts factsOf(const StudioPicture& picture) {
  return {picture.name,
          picture.geometry.width,
          picture.geometry.height,
          picture.sizeFrom.empty() ? std::nullopt : std::optional(picture.sizeFrom),
          picture.notes,
          picture.kind};
}

// The replacements the person did not agree to in `agreed`.
std::vector<Replacement> unconfirmedOf(const std::vector<Replacement>& replacements,
                                       const std::vector<std::string>& agreed) {
  std::vector<Replacement> unconfirmed;
  for (const Replacement& replacement : replacements) {
    if (std::find(agreed.begin(), agreed.end(), replacement.file) == agreed.end()) {
      unconfirmed.push_back(replacement);
    }
  }
  return unconfirmed;
}

}  // namespace

std::vector<std::string> filesKuvReads(const Studio& studio,
                                       const std::vector<std::string>& words) {
  std::vector<std::string> files = filesTheRunReads(words);
  for (const std::vector<SupportEntry>* kind :
       {&studio.support.tables, &studio.support.matrices, &studio.support.operators}) {
    for (const SupportEntry& entry : *kind) {
      files.push_back(entry.shows);
    }
  }
  return files;
}

namespace {

// Each file as it is now; nullopt for one that is not there. Windows times whole seconds in
// std::filesystem, too coarse for a file replaced right after it was written.
using ChangeTimes = std::vector<std::optional<FileVersion>>;
ChangeTimes changeTimesOf(const std::vector<std::string>& files) {
  ChangeTimes times;
  times.reserve(files.size());
  for (const std::string& file : files) {
    times.push_back(fileVersionOf(file));
  }
  return times;
}

// The files that took a new file since `before`: a header kuv left as it was (it held the bytes
// already, or was not its to write) is not among them.
std::vector<std::string> changedSince(const std::vector<std::string>& files,
                                      const ChangeTimes& before) {
  const ChangeTimes after = changeTimesOf(files);
  std::vector<std::string> changed;
  for (std::size_t at = 0; at < files.size(); ++at) {
    if (after[at] && after[at] != before[at]) {
      changed.push_back(files[at]);
    }
  }
  return changed;
}

// The output word a render's command line shows: the request's, else the last one applied,
// with the refusal Apply would give it ("" when none).
struct ShownOutput {
  std::string word;
  std::string refusal;
};

ShownOutput shownOutputOf(const Studio& studio, const std::optional<std::string>& output) {
  if (!output) {
    return {studio.output, ""};
  }
  try {
    return {checkedOutputWord(*output), ""};
  } catch (const StudioRefusal& refusal) {
    return {*output, refusal.message};
  }
}

// The settings as kuv judges them on the command line shown; the studio's own refusals (a
// support file in a folder, never read; an output Apply would refuse) take kuv's place, so
// that the words and the command line stay current.
Evaluation judgedSettings(const StudioSettings& settings, const std::string& input,
                          const ShownOutput& output, const HeldTableTexts& held) {
  const std::string folderRefusal = folderRefusalOf(settings);
  if (folderRefusal.empty() && output.refusal.empty()) {
    return evaluateSettings(settings, input, output.word, held);
  }
  Evaluation evaluation;
  evaluation.words = wordsOf(settings);
  evaluation.refused =
      folderRefusal.empty()
          ? PlacedLine{output.refusal, "output"}
          : PlacedLine{folderRefusal, supportNameWithFolder(settings)->substr(1, 1)};
  return evaluation;
}

// The pixels of a view: the fit view, or rows of the full one.
ViewRender viewOf(const Studio& studio, const StudioPicture& picture, const LinePlan& plan,
                  const PreviewView& view) {
  return view.fit ? renderFit(studio, picture, plan, view) : renderRows(picture, plan, view);
}

// The pixels after the settings compared with, over the view of a render, and what the page
// shows of them.
struct Compared {
  ComparedLook look;
  std::string pixels;  // empty when kuv refuses the settings
};

Compared comparedWith(const Studio& studio, const StudioPicture& picture,
                      const StudioSettings& settings, const PreviewView& view,
                      const ShownOutput& output) {
  const Evaluation evaluation = judgedSettings(settings, picture.word, output, HeldTableTexts{});
  Compared compared{{wordTexts(evaluation.words), evaluation.refused}, ""};
  if (evaluation.plan) {
    compared.pixels = viewOf(studio, picture, *evaluation.plan, view).after;
  }
  return compared;
}

// The command line that writes what Apply writes: for a PNG output, kuv writes the Q0 image of
// that name and q0png turns it into the PNG.
std::string shownCommandLine(std::vector<std::string> words) {
  const std::string output = words.back();
  if (!isPngName(output)) {
    return commandLineOf(words);
  }
  words.back() = buildFileName(output, ".q0", true, kHostRules);
  return commandLineOf(words) + " && q0png " + shellWord(words.back()) + " " + shellWord(output);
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

StudioState describeStudio(const Studio& studio) {
  const std::string procedures = procedureFilePath();
  return {.version = "KUV " + std::string(kVersion),
          .picture = studio.picture ? std::optional(factsOf(*studio.picture)) : std::nullopt,
          .pictures = pictureNames(studio.folder),
          .procedureFile = procedures.empty() ? std::nullopt : std::optional(procedures),
          .procedureFileName = std::string(kProcedureFile.fileName),
          .procedureNameLength = static_cast<int>(kProcedureFile.nameLength),
          .procedures = listProcedures(procedures),
          .support = studio.support,
          .renderPixels = kLargestRenderPixels,
          .output = studio.output};
}

Rendered renderPreview(const Studio& studio, const RenderRequest& request) {
  const StudioSettings settings = withDrawnNames(request.settings, request.drawn);
  const PreviewView& view = request.view;
  const StudioPicture& picture = pictureOf(studio);
  const ShownOutput output = shownOutputOf(studio, request.output);
  const Evaluation evaluation =
      judgedSettings(settings, picture.word, output, heldTextsOf(request.drawn));
  std::vector<std::string> words = wordTexts(evaluation.words);
  words.push_back(picture.word);
  words.push_back(output.word);
  Rendered rendered;
  rendered.meta.words = wordTexts(evaluation.words);
  rendered.meta.commandLine = shownCommandLine(words);
  rendered.meta.messages = evaluation.messages;
  rendered.meta.refused = evaluation.refused;
  rendered.meta.exportRefusal = evaluation.exportRefusal;
  rendered.meta.drawn = drawnStatesOf(request.drawn);
  if (!evaluation.plan) {
    return rendered;
  }
  const LinePlan& plan = *evaluation.plan;
  const RenderSlot slot(studio);
  ViewRender shown = viewOf(studio, picture, plan, view);
  rendered.meta.image = shown.image;
  rendered.meta.curves = curvesOf(plan);
  // The curves are the channel tables alone: a matrix mixes the channels before them.
  rendered.meta.matrices = plan.useRgbMatrix || plan.useHsvMatrix;
  rendered.meta.histograms = wholeHistograms(studio, picture, plan, view, shown);
  rendered.after = std::move(shown.after);
  if (view.before) {
    rendered.before = std::string(shown.before.begin(), shown.before.end());
  }
  if (view.before && request.compare) {
    Compared compared = comparedWith(studio, picture, *request.compare, view, output);
    rendered.meta.compare = std::move(compared.look);
    if (!compared.pixels.empty()) {
      rendered.before = std::move(compared.pixels);
    }
  }
  return rendered;
}

Readout readPixels(const Studio& studio, const ReadoutRequest& request) {
  const StudioPicture& picture = pictureOf(studio);
  checkReadoutPoints(picture, request.points);
  const Evaluation evaluation =
      judgedSettings(withDrawnNames(request.settings, request.drawn), picture.word,
                     shownOutputOf(studio, std::nullopt), heldTextsOf(request.drawn));
  const RenderSlot slot(studio);
  Readout readout = readPoints(picture, evaluation.plan, request.points);
  if (!evaluation.plan) {
    readout.refused = evaluation.refused ? evaluation.refused->text : "kuv refuses these settings";
  }
  return readout;
}

SaveAnswer saveProcedure(Studio& studio, const SaveRequest& request) {
  const std::string& name = request.name;
  const StudioSettings& settings = refusingFolders(request.settings);
  // A procedure kuv would refuse to run is no look to keep.
  const Evaluation evaluation =
      evaluateSettings(settings, studio.picture ? studio.picture->word : "in", studio.output);
  if (evaluation.refused) {
    refuse(422, evaluation.refused->text);
  }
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
  return {target.file, replaced, line, target.madeFrom};
}

WriteAnswer applySettings(Studio& studio, const WriteRequest& request) {
  const StudioSettings& settings = refusingFolders(request.settings);
  const StudioPicture& picture = pictureOf(studio);
  const std::string output = checkedOutputWord(request.output);
  if (picture.kind != "q0") {
    refuse(409, convertFirst(picture.name));
  }
#ifdef KUV_STUDIO_PNG
  if (isPngName(output)) {
    WriteAnswer written = exportPng(studio, request);
    studio.output = output;
    return written;
  }
#endif
  std::vector<std::string> words = wordTexts(wordsOf(settings));
  words.push_back(picture.word);
  words.push_back(output);
  const std::vector<std::string> targets = applyTargets(output, picture);
  std::vector<Replacement> unconfirmed = unconfirmedOf(
      replacementsOf(targets, picture, filesKuvReads(studio, words)), request.replace);
  if (!unconfirmed.empty()) {
    return {.unconfirmed = std::move(unconfirmed)};
  }
  const ChangeTimes before = changeTimesOf(targets);
  CapturedOutput console;
  const int code = runKuv(words, console.file(), HelpEncoding::kUtf8);
  studio.output = output;
  return {.exitCode = code,
          .console = console.text(),
          .written = code == 0 ? changedSince(targets, before) : std::vector<std::string>{}};
}

WriteAnswer exportLook(Studio& studio, const WriteRequest& request) {
  const StudioSettings& settings = refusingFolders(request.settings);
  const StudioPicture& picture = pictureOf(studio);
  const std::string output = checkedOutputWord(request.output);
  // The words are kuv-lut's to judge, as a run's are kuv's.
#ifdef KUV_STUDIO_PNG
  std::vector<std::string> words = wordTexts(wordsOf(settings));
  std::vector<std::string> kuvWords = words;
  kuvWords.insert(kuvWords.end(), {picture.word, output});
  words.push_back(output);
  // The table is written by Apply's rules: never a support file or a link, and an existing
  // file only on the person's word.
  const std::vector<std::string> targets = {output};
  std::vector<Replacement> unconfirmed = unconfirmedOf(
      replacementsOf(targets, picture, filesKuvReads(studio, kuvWords)), request.replace);
  if (!unconfirmed.empty()) {
    return {.unconfirmed = std::move(unconfirmed)};
  }
  const ChangeTimes before = changeTimesOf(targets);
  CapturedOutput console;
  const int code = runLut(words, console.file());
  return {.exitCode = code,
          .console = console.text(),
          .written = code == 0 ? changedSince(targets, before) : std::vector<std::string>{}};
#else
  static_cast<void>(settings);
  static_cast<void>(picture);
  refuse(501, "kuv-lut is not built here");
#endif
}

StudioState openPicture(Studio& studio, const OpenRequest& request) {
  const std::string& name = request.name;
  const std::vector<std::string> names = pictureNames(studio.folder);
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    refuse(404, "no picture " + name + " in the listing");
  }
  try {
    studio.picture = readPicture(studio.folder + name);
  } catch (const RunEnd& end) {
    refuse(422, firstConsoleLine(end.message));
  }
  const std::lock_guard<std::mutex> hold(studio.reducedLock);
  studio.reduced.clear();
  studio.beforeHistograms.clear();
  return describeStudio(studio);
}

WriteAnswer exportPng(Studio& studio, const WriteRequest& request) {
  const StudioSettings& settings = refusingFolders(request.settings);
  const StudioPicture& picture = pictureOf(studio);
#ifdef KUV_STUDIO_PNG
  std::vector<std::string> words = wordTexts(wordsOf(settings));
  words.insert(words.end(), {picture.word, request.output});
  return writeAfterPng(picture, settings, request.output, filesKuvReads(studio, words),
                       request.replace);
#else
  static_cast<void>(settings);
  static_cast<void>(picture);
  refuse(501, "q0png is not built here");
#endif
}

BatchStart startBatch(Studio& studio, const BatchRequest& request) {
  const StudioSettings& settings = refusingFolders(request.settings);
  if (studio.batch && studio.batch->running()) {
    refuse(409, "Apply to all is running: stop it or wait for its end");
  }
  const std::vector<std::string> listed = pictureNames(studio.folder);
  for (const std::string& name : request.pictures.value_or(std::vector<std::string>{})) {
    if (std::find(listed.begin(), listed.end(), name) == listed.end()) {
      refuse(404, "no picture " + name + " in the listing");
    }
  }
  // A look kuv refuses would fail alike for every picture.
  const Evaluation evaluation = evaluateSettings(settings, "in", "out");
  if (evaluation.refused) {
    refuse(422, evaluation.refused->text);
  }
  const OutputFolder folder = outputFolder(request.folder, studio.folder);
  BatchPlan plan;
  plan.words = wordTexts(evaluation.words);
  plan.readFolder = studio.folder;
  plan.pictures = request.pictures.value_or(listed);
  std::vector<std::string> words = plan.words;
  words.insert(words.end(), {"in", "out"});
  plan.readFiles = filesKuvReads(studio, words);
  plan.start.total = plan.pictures.size();
  plan.start.folder = folder.folder;
  plan.start.made = folder.made;
  const BatchLines lines = batchLines(plan.words, plan.readFolder, folder.folder, request.pictures);
  plan.start.loop = lines.loop;
  plan.start.parallel = lines.parallel;
  studio.batch.reset();
  studio.batch = std::make_unique<BatchJob>(std::move(plan));
  return studio.batch->status(0).start;
}

BatchStatus batchStatus(const Studio& studio, std::size_t from) {
  return studio.batch ? studio.batch->status(from) : BatchStatus{};
}

BatchStatus stopBatch(Studio& studio, const BatchStopRequest& /*request*/) {
  if (studio.batch) {
    studio.batch->stop();
  }
  return batchStatus(studio, 0);
}

}  // namespace kuv::studio
