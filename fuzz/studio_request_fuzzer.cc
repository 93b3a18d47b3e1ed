// The studio's request decoding: render, save, apply, Apply to all, readout, sheet and thumbnail
// bodies as JSON. Nothing but a StudioRefusal may come out of the decoding, a decoded settings
// object gives the same settings back through kuv's words, and a procedure line made of them
// reads back as them, also after it is put into the procedure file of the body's "file" text (a
// key of the fuzzer's own), whose text after its Ctrl-Z stays as it was.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "driver/option_parser.h"
#include "files/file_names.h"
#include "files/text_reader.h"
#include "fuzz_support.h"
#include "studio/procedure_edit.h"
#include "studio/studio_answers.h"
#include "studio/studio_refusal.h"
#include "studio/studio_requests.h"
#include "studio/studio_settings.h"

namespace kuv::fuzz {
namespace {

using studio::StudioRefusal;
using studio::StudioSettings;

void expectRefusal(const StudioRefusal& refusal) {
  if (refusal.status < 400 || refusal.status > 499 || refusal.message.empty()) {
    finding("a refusal without a 4xx status and a message");
  }
}

// The words of a procedure line's text in the order a call reads them: last first.
std::vector<std::string> readOrder(const std::string& text) {
  std::vector<std::string> words = wordsOf(text);
  std::reverse(words.begin(), words.end());
  return words;
}

void checkProcedureLine(const nlohmann::json& name, const std::vector<std::string>& words,
                        const std::string& file) {
  if (!name.is_string()) {
    return;
  }
  std::string line;
  try {
    line = studio::procedureLineOf(name.get<std::string>(), words, "");
  } catch (const StudioRefusal& refusal) {
    expectRefusal(refusal);
    return;
  }
  const std::string edited = studio::withProcedureLine(file, name.get<std::string>(), line).bytes;
  const std::size_t end = file.find(kEndOfFileMark);
  if (end != std::string::npos && !edited.ends_with(file.substr(end))) {
    finding("the edit changed what follows the Ctrl-Z");
  }
  const std::string text = studio::procedureTextIn(edited, name.get<std::string>());
  // A call of the name itself is left out: it stands for the old text, here empty.
  std::vector<std::string> called;
  for (const std::string& word : words) {
    const bool itself = word.size() >= 2 && word[0] == '-' && (word[1] | 0x20) == 'p' &&
                        equalIgnoringCase(word.substr(2), name.get<std::string>());
    if (!itself) {
      called.push_back(word);
    }
  }
  if (readOrder(text) != called) {
    finding("the procedure line " + line + " does not read back as its words");
  }
}

bool namesAChannel(const StudioSettings& settings) {
  for (const studio::ChannelTexts* texts :
       {&settings.slope, &settings.bias, &settings.gamma, &settings.levels}) {
    if (!(*texts)[0].empty() && channelOf((*texts)[0][0]) != kRgbAtOnce) {
      return true;
    }
  }
  return false;
}

void checkSettings(const nlohmann::json& request) {
  StudioSettings settings;
  try {
    settings = studio::decodeSettings(request["settings"]);
  } catch (const StudioRefusal& refusal) {
    expectRefusal(refusal);
    return;
  }
  if (studio::decodeSettings(studio::encodeSettings(settings)) != settings) {
    finding("encoded settings decode to other settings");
  }
  const std::vector<std::string> words = studio::wordTexts(studio::wordsOf(settings));
  // kuv reads an R, G and B value that begins with a channel letter as that channel's, and
  // so do the words read back.
  if (!namesAChannel(settings) && studio::settingsOfWords(words) != settings) {
    finding("settings do not come back from their words");
  }
  if (request.contains("name")) {
    const nlohmann::json file = request.value("file", nlohmann::json(""));
    checkProcedureLine(request["name"], words, file.is_string() ? file.get<std::string>() : "");
  }
}

void fuzzOneInput(std::string_view bytes) {
  const nlohmann::json request = nlohmann::json::parse(bytes, nullptr, false);
  if (!request.is_object()) {
    return;
  }
  if (request.contains("settings")) {
    checkSettings(request);
  }
  if (request.contains("view")) {
    try {
      studio::decodeView(request["view"]);
    } catch (const StudioRefusal& refusal) {
      expectRefusal(refusal);
    }
  }
  // Each route's decoder, whatever the body: a request or a refusal, nothing else.
  for (const auto decode :
       {+[](const nlohmann::json& body) { studio::decodeRenderRequest(body); },
        +[](const nlohmann::json& body) { studio::decodeSaveRequest(body); },
        +[](const nlohmann::json& body) { studio::decodeWriteRequest(body); },
        +[](const nlohmann::json& body) { studio::decodeOpenRequest(body); },
        +[](const nlohmann::json& body) { studio::decodeSheetRequest(body); },
        +[](const nlohmann::json& body) { studio::decodeThumbnailRequest(body); },
        +[](const nlohmann::json& body) { studio::decodeBatchRequest(body); },
        +[](const nlohmann::json& body) { studio::decodeBatchStopRequest(body); },
        // A status's "from", given here as a text of the body.
        +[](const nlohmann::json& body) {
          if (body.contains("from") && body["from"].is_string()) {
            studio::decodeOutcomeIndex(body["from"].get<std::string>());
          }
        },
        +[](const nlohmann::json& body) { studio::decodeCurveSaveRequest(body); },
        +[](const nlohmann::json& body) {
          const studio::ReadoutRequest decoded = studio::decodeReadoutRequest(body);
          if (decoded.points.size() > studio::kReadoutPoints ||
              std::any_of(
                  decoded.points.begin(), decoded.points.end(),
                  [](const studio::PicturePoint& point) { return point.x < 0 || point.y < 0; })) {
            finding("a readout request past its bounds was taken");
          }
        }}) {
    try {
      decode(request);
    } catch (const StudioRefusal& refusal) {
      expectRefusal(refusal);
    }
  }
}

}  // namespace
}  // namespace kuv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kuv::fuzz::fuzzOneInput(kuv::fuzz::bytesOf(data, size));
  return 0;
}
