// The studio's engine: the opened picture, previews computed by kuv's own set-up and line
// pipeline, procedure saves and applied runs. The HTTP server calls these with decoded requests.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <vector>

#include "studio/drawn_curves.h"
#include "studio/studio_batch.h"
#include "studio/studio_evaluation.h"
#include "studio/studio_picture.h"
#include "studio/studio_preview.h"
#include "studio/studio_readout.h"
#include "studio/studio_refusal.h"
#include "studio/studio_settings.h"
#include "studio/studio_support.h"
#include "studio/studio_writes.h"

namespace kuv::studio {

struct StudioStart {
  std::string picture;  // the word as typed; "" = none
};

// A render holds at most kLargestRenderPixels (4096 x 4096: 48 MiB each of before and after,
// and their answer twice that), and at most kRendersAtOnce run at once (the others wait), so
// that what renders take together is bounded whatever the requests ask.
constexpr std::int64_t kLargestRenderPixels = std::int64_t{4096} * 4096;
constexpr std::ptrdiff_t kRendersAtOnce = 2;

// The opened picture (its bytes in memory, geometry, names), the folder whose pictures are
// listed, and the support files the search finds.
struct Studio {
  std::optional<StudioPicture> picture;
  std::string folder;  // the picture's folder ("" for the current one)
  SupportLists support;
  std::string output = "out";  // the output word the command line shows
  // Reduced copies for the fit view, by reduction factor; made on first use.
  mutable std::mutex reducedLock;
  mutable std::map<int, std::shared_ptr<const std::vector<std::uint8_t>>> reduced;
  // The histograms of the picture (1) and of its reduced copies, by factor; under reducedLock.
  mutable std::map<int, Histograms> beforeHistograms;
  mutable std::counting_semaphore<kRendersAtOnce> renderSlots{kRendersAtOnce};
  std::unique_ptr<BatchJob> batch;  // Apply to all: the last job, running or ended
};

// Opens like kuv opens an input (names written on DOS, .fal/.ipr, the 640 x 400 default with
// its note) or a PNG (through q0png's conversion). Ends with RunEnd (kuv's message and exit
// code) when the picture can't be used.
std::unique_ptr<Studio> openStudio(const StudioStart& start);

// What the page shows of the opened picture.
struct PictureFacts {
  std::string name;
  int width = 0;
  int height = 0;
  std::optional<std::string> sizeFrom;  // the header the size came from; none: the default
  std::vector<std::string> notes;
  std::string kind;  // "q0" or "png"
};

// The studio as the page starts from it.
struct StudioState {
  std::string version;  // "KUV " and the version
  std::optional<PictureFacts> picture;
  std::vector<std::string> pictures;         // the names openPicture opens
  std::optional<std::string> procedureFile;  // the one a run uses; none: the search finds none
  std::string procedureFileName;             // the file a save makes where there is none
  int procedureNameLength = 0;               // the longest name a save takes
  std::vector<ListedProcedure> procedures;
  SupportLists support;
  std::int64_t renderPixels = kLargestRenderPixels;
  std::string output;  // the output word last applied
};

// GET /api/state.
StudioState describeStudio(const Studio& studio);

// A look compared with the settings: its words, and kuv's refusal (then the pixels before stand
// in for its pixels).
struct ComparedLook {
  std::vector<std::string> words;
  std::optional<PlacedLine> refused;
};

// What a render tells beside its pixels. Without a plan (kuv would not run), only the words,
// the command line and kuv's messages.
struct RenderMeta {
  std::vector<std::string> words;  // the settings' words, in the page's order
  std::string commandLine;         // the line for a shell that reproduces the picture
  std::vector<StudioMessage> messages;
  std::optional<PlacedLine> refused;
  std::optional<std::string> exportRefusal;
  std::optional<Curves> curves;
  bool matrices = false;  // a matrix mixes the channels before the curves
  std::optional<WholeHistograms> histograms;
  std::optional<ViewImage> image;
  std::vector<DrawnState> drawn;        // of each drawn table of the request
  std::optional<ComparedLook> compare;  // when a compare was asked and drawn
};

struct Rendered {
  RenderMeta meta;
  std::string after;   // RGB bytes of meta.image
  std::string before;  // the same view before, when asked for
};

// The requests, each decoded once from its body by the server (studio/studio_requests.h).
struct RenderRequest {
  StudioSettings settings;
  PreviewView view;
  std::optional<std::string> output;  // the command line's output word; none: the last applied
  // Tables drawn in place of the files -t and -u name (at most one each): rendered as kuv
  // would render their table files, and named by their options' words.
  std::vector<DrawnTable> drawn;
  // With view.before: the pixels after these settings, over the same view, sent in place of
  // the pixels before (a look compared with the settings), and meta.compare.
  std::optional<StudioSettings> compare;
};

struct SaveRequest {
  std::string name;  // the procedure's name, as typed
  StudioSettings settings;
};

// An apply, or an export (written by the same rules).
struct WriteRequest {
  StudioSettings settings;
  std::string output;                // the output word, as typed
  std::vector<std::string> replace;  // the existing files the person agreed to replace
};

struct OpenRequest {
  std::string name;  // a name of the picture listing
};

struct ReadoutRequest {
  StudioSettings settings;
  std::vector<PicturePoint> points;  // at most kReadoutPoints
  std::vector<DrawnTable> drawn;     // as a render's: read as kuv would read their table files
};

// POST /api/render; may run on several threads at once. Throws StudioRefusal, 413 for rows
// of more than kLargestRenderPixels; a fit view is reduced until it holds no more.
Rendered renderPreview(const Studio& studio, const RenderRequest& request);

// POST /api/readout; may run beside renders, in one of their places. The points as kuv writes
// them with the settings (studio/studio_readout.h); throws StudioRefusal 409 without a picture,
// 400 for points it does not read.
Readout readPixels(const Studio& studio, const ReadoutRequest& request);

// A save: the procedure file written, whether the name's line was replaced, the line, and the
// file a new one was made from.
struct SaveAnswer {
  std::string file;
  bool replaced = false;
  std::string line;
  std::optional<std::string> madeFrom;
};

// An apply or an export: either the existing files that need the person's word first (then
// nothing ran), or the run's exit code, console text and the files it wrote.
struct WriteAnswer {
  std::vector<Replacement> unconfirmed{};
  int exitCode = 0;
  std::string console{};
  std::vector<std::string> written{};
};

// POST /api/save, /api/apply, /api/export, /api/open: one at a time, never beside a render. Throw
// StudioRefusal.
SaveAnswer saveProcedure(Studio& studio, const SaveRequest& request);
WriteAnswer applySettings(Studio& studio, const WriteRequest& request);
// POST /api/export: kuv-lut run in process on the settings and the output, a .png or .cube
// name in the current folder, written by Apply's rules (studio/studio_writes.h: unconfirmed
// until `replace` names each existing file).
WriteAnswer exportLook(Studio& studio, const WriteRequest& request);
StudioState openPicture(Studio& studio, const OpenRequest& request);
// POST /api/export-png: the picture after the settings as a PNG of the current folder, its
// bytes those kuv writes (studio/studio_png_writes.h), by Apply's rules. Apply with an output
// ending in .png writes the same.
WriteAnswer exportPng(Studio& studio, const WriteRequest& request);

// The support files a run of kuv with `words` reads (through its procedures too), and those
// the listing offers: never written.
std::vector<std::string> filesKuvReads(const Studio& studio, const std::vector<std::string>& words);

// POST /api/batch: starts Apply to all (studio/studio_batch.h) over the pictures named, each
// of the listing (404 for another), or all of it, into the folder named (outputFolder in
// studio/studio_writes.h). Throws StudioRefusal: 409 while a job runs, 422 for settings kuv
// refuses (with its message) or that name a folder.
BatchStart startBatch(Studio& studio, const BatchRequest& request);
// GET /api/batch: the job's status with its outcomes from the `from`th on; kNone before one.
BatchStatus batchStatus(const Studio& studio, std::size_t from);
// POST /api/batch/stop: stops the job (studio/studio_batch.h), at once; its status then.
BatchStatus stopBatch(Studio& studio, const BatchStopRequest& request);

}  // namespace kuv::studio
