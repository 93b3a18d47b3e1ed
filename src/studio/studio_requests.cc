// Request bodies checked key by key, and read into the engine's records.
#include "studio/studio_requests.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "studio/studio_preview.h"
#include "studio/studio_refusal.h"
#include "studio/studio_settings.h"

namespace kuv::studio {
namespace {

[[noreturn]] void refuse(const std::string& message) {
  throw StudioRefusal{400, message};
}

// The keys of a request object, each checked against the ones it may hold.
void requireKeys(const nlohmann::json& body, std::initializer_list<const char*> keys) {
  if (!body.is_object()) {
    refuse("the request must be a JSON object");
  }
  for (const auto& item : body.items()) {
    const std::string& key = item.key();
    if (std::find_if(keys.begin(), keys.end(), [&](const char* known) { return key == known; }) ==
        keys.end()) {
      refuse("unknown key " + key);
    }
  }
}

std::string textOf(const nlohmann::json& value, const std::string& key) {
  if (!value.is_string()) {
    refuse("settings: " + key + " must be a string");
  }
  std::string text = value.get<std::string>();
  if (text.find('\0') != std::string::npos) {
    refuse("settings: " + key + " holds a NUL byte");
  }
  return text;
}

bool flagOf(const nlohmann::json& value, const std::string& key) {
  if (!value.is_boolean()) {
    refuse("settings: " + key + " must be true or false");
  }
  return value.get<bool>();
}

// A whole number is kept for the callers that send one; the text is what kuv reads.
std::string rankOf(const nlohmann::json& value) {
  if (value.is_number_integer()) {
    return std::to_string(value.get<std::int64_t>());
  }
  if (!value.is_string()) {
    refuse("settings: z must be a string or a whole number");
  }
  return textOf(value, "z");
}

void decodeChannels(const nlohmann::json& object, char letter, ChannelTexts& texts) {
  const std::string key(1, letter);
  if (!object.is_object()) {
    refuse("settings: " + key + " must be an object");
  }
  for (const auto& [name, value] : object.items()) {
    std::size_t slot = 0;
    while (slot < kChannelSlots && kSlotNames[slot] != name) {
      ++slot;
    }
    if (slot == kChannelSlots || (letter == 'g' && slot == kHueSlot)) {
      refuse("settings: unknown key " + key + "." += name);
    }
    texts[slot] = textOf(value, key + "." += name);
  }
}

// One key of the settings object into `settings`; false when the key is unknown.
bool decodeKey(const std::string& key, const nlohmann::json& value, StudioSettings& settings) {
  for (const ChannelOption& option : kChannelOptions) {
    if (key == std::string(1, option.letter)) {
      decodeChannels(value, option.letter, settings.*option.texts);
      return true;
    }
  }
  for (const FileOption& option : kFileOptions) {
    if (key == std::string(1, option.letter)) {
      settings.*option.text = textOf(value, key);
      return true;
    }
  }
  if (key == "procedure") {
    settings.procedure = textOf(value, key);
  } else if (key == "ch") {
    settings.hueOrigin = textOf(value, key);
  } else if (key == "w") {
    settings.absoluteOperator = flagOf(value, key);
  } else if (key == "z") {
    settings.rank = rankOf(value);
  } else if (key == "f") {
    settings.preSmooth = flagOf(value, key);
  } else {
    return false;
  }
  return true;
}

constexpr int kLargestSide = 32767;

int sideOf(const nlohmann::json& value, const std::string& key) {
  if (!value.is_number_integer() || value.get<std::int64_t>() < 1 ||
      value.get<std::int64_t>() > kLargestSide) {
    refuse("view: " + key + " must be a whole number from 1 to 32767");
  }
  return static_cast<int>(value.get<std::int64_t>());
}

std::pair<int, int> spanOf(const nlohmann::json& value, const std::string& key) {
  if (!value.is_array() || value.size() != 2 || !value[0].is_number_integer() ||
      !value[1].is_number_integer()) {
    refuse("view: " + key + " must be [first, last]");
  }
  const std::int64_t first = value[0].get<std::int64_t>();
  const std::int64_t last = value[1].get<std::int64_t>();
  if (first < 0 || last <= first || last > kLargestSide) {
    refuse("view: " + key + " must be [first, last] with 0 <= first < last");
  }
  return {static_cast<int>(first), static_cast<int>(last)};
}

std::string stringOf(const nlohmann::json& body, const char* key) {
  if (!body.contains(key) || !body[key].is_string()) {
    refuse(std::string(key) + " must be a string");
  }
  return body[key].get<std::string>();
}

StudioSettings settingsOf(const nlohmann::json& body) {
  return body.contains("settings") ? decodeSettings(body["settings"]) : StudioSettings{};
}

// A list of names under `key`; none when the key is missing.
std::vector<std::string> namesOf(const nlohmann::json& body, const char* key) {
  const nlohmann::json names = body.contains(key) ? body[key] : nlohmann::json::array();
  if (!names.is_array() || !std::all_of(names.begin(), names.end(), [](const nlohmann::json& name) {
        return name.is_string();
      })) {
    refuse(std::string(key) + " must be a list of names");
  }
  return names.get<std::vector<std::string>>();
}

// The names the person agreed to replace; none when the key is missing.
std::vector<std::string> replaceOf(const nlohmann::json& body) {
  return namesOf(body, "replace");
}

// A whole number from 0 to `largest`; the range itself is the engine's to judge.
std::int64_t wholeOf(const nlohmann::json& body, const char* key, std::int64_t largest) {
  const nlohmann::json& value = body[key];
  if (!value.is_number_integer() || value.get<std::int64_t>() < 0 ||
      value.get<std::int64_t>() > largest) {
    refuse(std::string(key) + " must be a whole number from 0 to " + std::to_string(largest));
  }
  return value.get<std::int64_t>();
}

CurvePoints pointsOf(const nlohmann::json& value, const std::string& channel) {
  const auto refusePoints = [&](const std::string& why) {
    throw StudioRefusal{400, "curve " + channel + ": " + why};
  };
  if (!value.is_array()) {
    refusePoints("the points must be a list of [input, output]");
  }
  CurvePoints points;
  for (const nlohmann::json& point : value) {
    if (!point.is_array() || point.size() != 2 || !point[0].is_number_integer() ||
        !point[1].is_number_integer()) {
      refusePoints("the points must be a list of [input, output]");
    }
    const std::int64_t input = point[0].get<std::int64_t>();
    const std::int64_t output = point[1].get<std::int64_t>();
    if (input < 0 || input > 255 || output < 0 || output > 255) {
      refusePoints("each point's input and output are 0 to 255");
    }
    points.push_back({static_cast<int>(input), static_cast<int>(output)});
  }
  checkCurvePoints(points, channel);
  return points;
}

DrawnTable drawnTableOf(char option, const nlohmann::json& value) {
  const char* const channels = option == 't' ? "rgb" : "hsv";
  const std::string key(1, option);
  if (!value.is_object()) {
    refuse("curves: " + key + " must be an object");
  }
  DrawnTable table{option, "", {}};
  for (std::size_t at = 0; at < 3; ++at) {
    table.curves[at] = {{0, 0}, {255, 255}};
  }
  for (const auto& [name, points] : value.items()) {
    const std::size_t at = name.size() == 1 ? std::string_view(channels).find(name[0]) : 3;
    if (name == "name") {
      table.name = points.is_string() ? points.get<std::string>() : std::string();
      if (table.name.empty() || table.name.find('\0') != std::string::npos) {
        refuse("curves: " + key + ".name must be a name");
      }
    } else if (at < 3) {
      table.curves[at] = pointsOf(points, name);
    } else {
      refuse("curves: unknown key " + key + "." += name);
    }
  }
  if (table.name.empty()) {
    refuse("curves: " + key + ".name must be a name");
  }
  return table;
}

}  // namespace

std::vector<DrawnTable> decodeDrawnTables(const nlohmann::json& object) {
  if (!object.is_object()) {
    refuse("curves must be an object");
  }
  std::vector<DrawnTable> tables;
  for (const auto& [key, value] : object.items()) {
    if (key != "t" && key != "u") {
      refuse("curves: unknown key " + key);
    }
    tables.push_back(drawnTableOf(key[0], value));
  }
  return tables;
}

StudioSettings decodeSettings(const nlohmann::json& object) {
  if (!object.is_object()) {
    refuse("settings must be an object");
  }
  StudioSettings settings;
  for (const auto& [key, value] : object.items()) {
    if (!decodeKey(key, value, settings)) {
      refuse("settings: unknown key " + key);
    }
  }
  return settings;
}

PreviewView decodeView(const nlohmann::json& object) {
  PreviewView view;
  if (object.is_null()) {
    return view;
  }
  if (!object.is_object()) {
    refuse("view must be an object");
  }
  for (const auto& [key, value] : object.items()) {
    if (key == "scale") {
      if (value != "fit" && value != "full") {
        refuse("view: scale must be \"fit\" or \"full\"");
      }
      view.fit = value == "fit";
    } else if (key == "maxWidth") {
      view.maxWidth = sideOf(value, key);
    } else if (key == "maxHeight") {
      view.maxHeight = sideOf(value, key);
    } else if (key == "reduce") {
      view.reduce = sideOf(value, key);
    } else if (key == "rows") {
      view.rows = spanOf(value, key);
    } else if (key == "columns") {
      view.columns = spanOf(value, key);
    } else if (key == "before" || key == "exact") {
      if (!value.is_boolean()) {
        refuse("view: " + key + " must be true or false");
      }
      (key == "before" ? view.before : view.exact) = value.get<bool>();
    } else {
      refuse("view: unknown key " + key);
    }
  }
  if (view.fit && view.reduce == 0 && (view.rows || view.columns)) {
    refuse("view: rows and columns are for the full view, or one reduced a given number of times");
  }
  if (!view.fit && view.reduce != 0) {
    refuse("view: reduce is for the fit view");
  }
  return view;
}

RenderRequest decodeRenderRequest(const nlohmann::json& body) {
  requireKeys(body, {"settings", "view", "output", "curves", "compare"});
  RenderRequest request{settingsOf(body),
                        decodeView(body.contains("view") ? body["view"] : nlohmann::json()),
                        std::nullopt,
                        {},
                        std::nullopt};
  if (body.contains("output")) {
    request.output = stringOf(body, "output");
  }
  if (body.contains("curves")) {
    request.drawn = decodeDrawnTables(body["curves"]);
  }
  if (body.contains("compare")) {
    request.compare = decodeSettings(body["compare"]);
  }
  return request;
}

SaveRequest decodeSaveRequest(const nlohmann::json& body) {
  requireKeys(body, {"name", "settings"});
  std::string name = stringOf(body, "name");
  return {std::move(name), settingsOf(body)};
}

WriteRequest decodeWriteRequest(const nlohmann::json& body) {
  requireKeys(body, {"settings", "output", "replace"});
  StudioSettings settings = settingsOf(body);
  std::string output = stringOf(body, "output");
  return {std::move(settings), std::move(output), replaceOf(body)};
}

OpenRequest decodeOpenRequest(const nlohmann::json& body) {
  requireKeys(body, {"name"});
  return {stringOf(body, "name")};
}

ReadoutRequest decodeReadoutRequest(const nlohmann::json& body) {
  requireKeys(body, {"settings", "points", "curves"});
  ReadoutRequest request{settingsOf(body), {}, {}};
  if (body.contains("curves")) {
    request.drawn = decodeDrawnTables(body["curves"]);
  }
  const nlohmann::json points = body.contains("points") ? body["points"] : nlohmann::json::array();
  if (!points.is_array() || points.size() > kReadoutPoints) {
    refuse("points must be a list of at most " + std::to_string(kReadoutPoints) + " [x, y]");
  }
  for (const nlohmann::json& point : points) {
    const auto coordinate = [&](std::size_t at) {
      if (!point.is_array() || point.size() != 2 || !point[at].is_number_integer() ||
          point[at].get<std::int64_t>() < 0 || point[at].get<std::int64_t>() >= kLargestSide) {
        refuse("points: each must be [x, y], two whole numbers from 0 to 32766");
      }
      return static_cast<int>(point[at].get<std::int64_t>());
    };
    request.points.push_back({coordinate(0), coordinate(1)});
  }
  return request;
}

BatchRequest decodeBatchRequest(const nlohmann::json& body) {
  requireKeys(body, {"settings", "folder", "pictures"});
  BatchRequest request{settingsOf(body), stringOf(body, "folder"), std::nullopt};
  if (body.contains("pictures")) {
    request.pictures = namesOf(body, "pictures");
  }
  return request;
}

BatchStopRequest decodeBatchStopRequest(const nlohmann::json& body) {
  requireKeys(body, {});
  return {};
}

std::size_t decodeOutcomeIndex(const std::string& text) {
  if (text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    refuse("from must be a whole number of at most 9 digits");
  }
  return text.empty() ? 0 : std::stoul(text);
}

SheetRequest decodeSheetRequest(const nlohmann::json& body) {
  requireKeys(body, {"side", "first"});
  SheetRequest request;
  if (body.contains("side")) {
    request.side = static_cast<int>(wholeOf(body, "side", kLargestSide));
  }
  if (body.contains("first")) {
    request.first = static_cast<std::size_t>(wholeOf(body, "first", kLargestSide));
  }
  return request;
}

ThumbnailRequest decodeThumbnailRequest(const nlohmann::json& body) {
  requireKeys(body, {"name", "side"});
  ThumbnailRequest request;
  request.name = stringOf(body, "name");
  if (body.contains("side")) {
    request.side = static_cast<int>(wholeOf(body, "side", kLargestSide));
  }
  return request;
}

CurveSaveRequest decodeCurveSaveRequest(const nlohmann::json& body) {
  requireKeys(body, {"curves", "settings", "replace"});
  std::vector<DrawnTable> tables =
      decodeDrawnTables(body.contains("curves") ? body["curves"] : nlohmann::json());
  if (tables.size() != 1) {
    refuse("curves must hold one table, t or u");
  }
  StudioSettings settings = settingsOf(body);
  return {std::move(tables[0]), std::move(settings), replaceOf(body)};
}

}  // namespace kuv::studio
