// The engine's answers as the page's JSON.
#include "studio/studio_answers.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kuv::studio {
namespace {

template <typename Value>
nlohmann::json orNull(const std::optional<Value>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json();
}

nlohmann::json pictureJson(const PictureFacts& picture) {
  return {{"name", picture.name},     {"width", picture.width},
          {"height", picture.height}, {"sizeFrom", orNull(picture.sizeFrom)},
          {"notes", picture.notes},   {"kind", picture.kind}};
}

nlohmann::json entriesJson(const std::vector<SupportEntry>& entries) {
  nlohmann::json list = nlohmann::json::array();
  for (const SupportEntry& entry : entries) {
    list.push_back({{"name", entry.name}, {"shows", entry.shows}});
  }
  return list;
}

nlohmann::json proceduresJson(const std::vector<ListedProcedure>& procedures) {
  nlohmann::json list = nlohmann::json::array();
  for (const ListedProcedure& procedure : procedures) {
    list.push_back({{"name", procedure.name},
                    {"words", procedure.words},
                    {"settings",
                     procedure.settings ? encodeSettings(*procedure.settings) : nlohmann::json()}});
  }
  return list;
}

const char* kindName(MessageKind kind) {
  switch (kind) {
    case MessageKind::kError:
      return "error";
    case MessageKind::kWarning:
      return "warning";
    case MessageKind::kInfo:
      break;
  }
  return "info";
}

nlohmann::json messagesJson(const std::vector<StudioMessage>& messages) {
  nlohmann::json list = nlohmann::json::array();
  for (const StudioMessage& message : messages) {
    list.push_back(
        {{"text", message.text}, {"kind", kindName(message.kind)}, {"group", message.group}});
  }
  return list;
}

nlohmann::json refusedJson(const std::optional<PlacedLine>& refused) {
  return refused ? nlohmann::json{{"text", refused->text}, {"group", refused->group}}
                 : nlohmann::json();
}

nlohmann::json curvesJson(const Curves& curves) {
  nlohmann::json object = nlohmann::json::object();
  for (std::size_t channel = 0; channel < curves.size(); ++channel) {
    // Slot 0 of the page's names is R, G and B at once; the curves begin with R.
    object[std::string(kSlotNames[channel + 1])] =
        std::vector<int>(curves[channel].begin(), curves[channel].end());
  }
  return object;
}

nlohmann::json countsJson(const Histograms& counts) {
  return {{"r", counts.red}, {"g", counts.green}, {"b", counts.blue}, {"v", counts.value}};
}

nlohmann::json histogramsJson(const WholeHistograms& histograms) {
  return {{"before", countsJson(histograms.before)},
          {"after", countsJson(histograms.after)},
          {"reduced", histograms.reduced}};
}

nlohmann::json imageJson(const ViewImage& image) {
  nlohmann::json object = {{"width", image.width},
                           {"height", image.height},
                           {"top", image.top},
                           {"left", image.left},
                           {"reduced", image.reduced},
                           {"approximate", image.approximate},
                           {"fromResult", image.fromResult},
                           {"sourceWidth", image.sourceWidth},
                           {"sourceHeight", image.sourceHeight}};
  if (image.rowsComputed) {
    object["rowsComputed"] = {image.rowsComputed->first, image.rowsComputed->second};
  }
  return object;
}

const char* stateName(BatchState state) {
  switch (state) {
    case BatchState::kRunning:
      return "running";
    case BatchState::kStopping:
      return "stopping";
    case BatchState::kStopped:
      return "stopped";
    case BatchState::kFinished:
      return "finished";
    case BatchState::kNone:
      break;
  }
  return "none";
}

nlohmann::json drawnJson(const std::vector<DrawnState>& states) {
  nlohmann::json drawn = nlohmann::json::array();
  for (const DrawnState& state : states) {
    drawn.push_back({{"option", std::string(1, state.option)},
                     {"file", state.file},
                     {"saved", state.saved},
                     {"levels", state.levels}});
  }
  return drawn;
}

nlohmann::json confirmJson(const std::vector<Replacement>& replacements) {
  nlohmann::json confirm = nlohmann::json::array();
  for (const Replacement& replacement : replacements) {
    confirm.push_back({{"file", replacement.file}, {"description", replacement.description}});
  }
  return {{"confirm", confirm}};
}

}  // namespace

nlohmann::json encodeSettings(const StudioSettings& settings) {
  nlohmann::json object = {{"procedure", settings.procedure}};
  for (const ChannelOption& option : kChannelOptions) {
    nlohmann::json channels = nlohmann::json::object();
    for (std::size_t slot = 0; slot < kChannelSlots; ++slot) {
      if (option.letter != 'g' || slot != kHueSlot) {
        channels[std::string(kSlotNames[slot])] = (settings.*option.texts)[slot];
      }
    }
    object[std::string(1, option.letter)] = channels;
  }
  object["ch"] = settings.hueOrigin;
  for (const FileOption& option : kFileOptions) {
    object[std::string(1, option.letter)] = settings.*option.text;
  }
  object["w"] = settings.absoluteOperator;
  object["z"] = settings.rank;
  object["f"] = settings.preSmooth;
  return object;
}

nlohmann::json encodeAnswer(const StudioState& state) {
  return {{"version", state.version},
          {"picture", state.picture ? pictureJson(*state.picture) : nlohmann::json()},
          {"pictures", state.pictures},
          {"procedureFile", orNull(state.procedureFile)},
          {"procedureFileName", state.procedureFileName},
          {"procedureNameLength", state.procedureNameLength},
          {"procedures", proceduresJson(state.procedures)},
          {"support",
           {{"tables", entriesJson(state.support.tables)},
            {"matrices", entriesJson(state.support.matrices)},
            {"operators", entriesJson(state.support.operators)}}},
          {"renderPixels", state.renderPixels},
          {"output", state.output}};
}

nlohmann::json encodeAnswer(const RenderMeta& meta) {
  nlohmann::json answer = {
      {"words", meta.words},
      {"commandLine", meta.commandLine},
      {"messages", messagesJson(meta.messages)},
      {"refused", refusedJson(meta.refused)},
      {"exportRefusal", orNull(meta.exportRefusal)},
      {"curves", meta.curves ? curvesJson(*meta.curves) : nlohmann::json()},
      {"matrices", meta.matrices},
      {"histograms", meta.histograms ? histogramsJson(*meta.histograms) : nlohmann::json()},
      {"image", meta.image ? imageJson(*meta.image) : nlohmann::json()},
      {"drawn", drawnJson(meta.drawn)}};
  if (meta.compare) {
    answer["compare"] = {{"words", meta.compare->words},
                         {"refused", refusedJson(meta.compare->refused)}};
  }
  return answer;
}

nlohmann::json encodeAnswer(const ContactSheet& sheet) {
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
  return {{"total", sheet.total}, {"first", sheet.first},   {"perSheet", kLooksPerSheet},
          {"width", sheet.width}, {"height", sheet.height}, {"reduced", sheet.reduced},
          {"looks", looks}};
}

nlohmann::json encodeAnswer(const Thumbnail& thumbnail) {
  return {{"width", thumbnail.width},
          {"height", thumbnail.height},
          {"sourceWidth", thumbnail.sourceWidth},
          {"sourceHeight", thumbnail.sourceHeight}};
}

nlohmann::json encodeAnswer(const SaveAnswer& saved) {
  return {{"file", saved.file},
          {"replaced", saved.replaced},
          {"line", saved.line},
          {"madeFrom", orNull(saved.madeFrom)}};
}

nlohmann::json encodeAnswer(const WriteAnswer& written) {
  if (!written.unconfirmed.empty()) {
    return confirmJson(written.unconfirmed);
  }
  return {
      {"exitCode", written.exitCode}, {"console", written.console}, {"written", written.written}};
}

namespace {

nlohmann::json readingJson(const PixelReading& reading) {
  return {{"r", reading.red}, {"g", reading.green},      {"b", reading.blue},
          {"h", reading.hue}, {"s", reading.saturation}, {"v", reading.value}};
}

}  // namespace

nlohmann::json encodeAnswer(const Readout& readout) {
  nlohmann::json points = nlohmann::json::array();
  for (const PointReading& reading : readout.points) {
    points.push_back({{"x", reading.point.x},
                      {"y", reading.point.y},
                      {"before", readingJson(reading.before)},
                      {"after", reading.after ? readingJson(*reading.after) : nlohmann::json()}});
  }
  return {
      {"points", points},
      {"hueOrigin", readout.hueOrigin},
      {"refused", readout.refused.empty() ? nlohmann::json() : nlohmann::json(readout.refused)}};
}

nlohmann::json encodeAnswer(const BatchStart& start) {
  return {{"total", start.total},
          {"folder", start.folder},
          {"made", start.made},
          {"loop", start.loop},
          {"parallel", start.parallel}};
}

nlohmann::json encodeAnswer(const BatchStatus& status) {
  nlohmann::json outcomes = nlohmann::json::array();
  for (const BatchOutcome& outcome : status.outcomes) {
    outcomes.push_back(
        {{"picture", outcome.picture}, {"failed", outcome.failed}, {"message", outcome.message}});
  }
  return {{"state", stateName(status.state)},
          {"start", encodeAnswer(status.start)},
          {"done", status.done},
          {"skipped", status.skipped},
          {"failed", status.failed},
          {"current", status.current},
          {"stoppedAt", status.stoppedAt},
          {"outcomes", outcomes},
          {"next", status.next}};
}

nlohmann::json encodeAnswer(const CurveSaved& saved) {
  if (!saved.confirm.empty()) {
    return confirmJson(saved.confirm);
  }
  return {{"file", saved.file}, {"replaced", saved.replaced}};
}

std::string answerText(const nlohmann::json& answer) {
  return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kuv::studio
