// Settings as typed, kuv's words in one order, and those words read back.
#include "studio/studio_settings.h"

#include "driver/option_parser.h"
#include "studio/studio_refusal.h"

namespace kuv::studio {

const std::array<std::string_view, kChannelSlots> kSlotNames = {"rgb", "r", "g", "b",
                                                                "h",   "s", "v"};

namespace {

constexpr std::size_t kHueSlot = 4;

// The four options with a channel selector, in the order their words are written.
struct ChannelOption {
  char letter;
  ChannelTexts StudioSettings::*texts;
};
constexpr std::array<ChannelOption, 4> kChannelOptions = {{{'a', &StudioSettings::slope},
                                                           {'b', &StudioSettings::bias},
                                                           {'g', &StudioSettings::gamma},
                                                           {'q', &StudioSettings::levels}}};

// The options that take a file name, in the order their words are written.
struct FileOption {
  char letter;
  std::string StudioSettings::*text;
};
constexpr std::array<FileOption, 5> kFileOptions = {{{'t', &StudioSettings::rgbTable},
                                                     {'u', &StudioSettings::hsvTable},
                                                     {'m', &StudioSettings::rgbMatrix},
                                                     {'n', &StudioSettings::hsvMatrix},
                                                     {'o', &StudioSettings::valueOperator}}};

[[noreturn]] void refuse(const std::string& message) {
  throw StudioRefusal{400, message};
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

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A word without a value: -w, -f, or -z and its rank; false for any other.
bool readFlagWord(char letter, std::string_view rest, StudioSettings& settings) {
  if (letter == 'z') {
    settings.rank = std::string(rest);
    return !rest.empty();
  }
  if (!rest.empty()) {
    return false;
  }
  if (letter == 'w') {
    settings.absoluteOperator = true;
  } else if (letter == 'f') {
    settings.preSmooth = true;
  } else {
    return false;
  }
  return true;
}

// Where the value of a word with a text goes (and the key that tells repeats apart); null
// for the other words.
std::string* valueTarget(char letter, std::string_view& rest, StudioSettings& settings,
                         std::string& key) {
  for (const ChannelOption& option : kChannelOptions) {
    if (letter == option.letter) {
      const int channel = rest.empty() ? kRgbAtOnce : channelOf(rest[0]);
      if (channel != kRgbAtOnce) {
        rest.remove_prefix(1);
      }
      key += static_cast<char>('0' + channel);
      return &(settings.*option.texts)[static_cast<std::size_t>(channel)];
    }
  }
  for (const FileOption& option : kFileOptions) {
    if (letter == option.letter) {
      return &(settings.*option.text);
    }
  }
  if (letter == 'p') {
    return &settings.procedure;
  }
  if (letter == 'c' && !rest.empty() && lowerAscii(rest[0]) == 'h') {
    rest.remove_prefix(1);
    return &settings.hueOrigin;
  }
  return nullptr;
}

// One word into `settings` as the page would have written it; false when it can't be.
bool readWord(std::string_view word, StudioSettings& settings, std::string& seen) {
  if (word.size() < 2 || word[0] != '-') {
    return false;
  }
  const char letter = lowerAscii(word[1]);
  std::string_view rest = word.substr(2);
  std::string key(1, letter);
  std::string* target = valueTarget(letter, rest, settings, key);
  // Each option once, so that reading them in any order gives the same settings.
  if (seen.find(key + ' ') != std::string::npos) {
    return false;
  }
  seen += key + ' ';
  if (target == nullptr) {
    return readFlagWord(letter, rest, settings);
  }
  *target = std::string(rest);
  return !rest.empty() && key != "g4";
}

bool isPlainShellByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("-_.,/+=:@%").find(c) != std::string_view::npos;
}

}  // namespace

std::string shellWord(const std::string& word) {
  bool plain = !word.empty();
  for (char c : word) {
    plain = plain && isPlainShellByte(c);
  }
  if (plain) {
    return word;
  }
  std::string quoted = "'";
  for (char c : word) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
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

std::vector<StudioWord> wordsOf(const StudioSettings& settings) {
  std::vector<StudioWord> words;
  if (!settings.procedure.empty()) {
    words.push_back({"-p" + settings.procedure, "procedure"});
  }
  for (std::size_t slot = 0; slot < kChannelSlots; ++slot) {
    const std::string selector = slot == 0 ? "" : std::string(kSlotNames[slot]);
    for (const ChannelOption& option : kChannelOptions) {
      const std::string& text = (settings.*option.texts)[slot];
      if (!text.empty()) {
        words.push_back({std::string{'-', option.letter}.append(selector).append(text),
                         std::string(kSlotNames[slot])});
      }
    }
  }
  if (!settings.hueOrigin.empty()) {
    words.push_back({"-ch" + settings.hueOrigin, "h"});
  }
  for (const FileOption& option : kFileOptions) {
    if (!(settings.*option.text).empty()) {
      words.push_back(
          {std::string{'-', option.letter} + settings.*option.text, std::string(1, option.letter)});
    }
  }
  if (settings.absoluteOperator) {
    words.push_back({"-w", "o"});
  }
  if (!settings.rank.empty()) {
    words.push_back({"-z" + settings.rank, "z"});
  }
  if (settings.preSmooth) {
    words.push_back({"-f", "f"});
  }
  return words;
}

std::vector<std::string> wordTexts(const std::vector<StudioWord>& words) {
  std::vector<std::string> texts;
  texts.reserve(words.size());
  for (const StudioWord& word : words) {
    texts.push_back(word.word);
  }
  return texts;
}

std::optional<StudioSettings> settingsOfWords(const std::vector<std::string>& words) {
  StudioSettings settings;
  std::string seen;
  for (const std::string& word : words) {
    if (!readWord(word, settings, seen)) {
      return std::nullopt;
    }
  }
  return settings;
}

std::optional<std::string> supportNameWithFolder(const StudioSettings& settings) {
  for (const FileOption& option : kFileOptions) {
    const std::string& name = settings.*option.text;
    if (name.find_first_of("/\\") != std::string::npos) {
      return std::string{'-', option.letter} + name;
    }
  }
  return std::nullopt;
}

std::string commandLineOf(const std::vector<std::string>& words) {
  std::string line = "kuv";
  for (const std::string& word : words) {
    line += ' ';
    line += shellWord(word);
  }
  return line;
}

}  // namespace kuv::studio
