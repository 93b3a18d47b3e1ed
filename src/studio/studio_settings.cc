// Settings as typed, kuv's words in one order, and those words read back.
#include "studio/studio_settings.h"

#include "driver/option_parser.h"

namespace kuv::studio {

// The position in this list is the slot number used by every ChannelTexts. The same names serve as
// JSON keys, as selectors in the words (from slot 1 on) and as the words' groups, so a change of
// order or spelling changes all three.
const std::array<std::string_view, kChannelSlots> kSlotNames = {"rgb", "r", "g", "b",
                                                                "h",   "s", "v"};

namespace {

// Changes only A to Z, whatever the locale, and passes other bytes through.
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
      // A first character that is no selector means the rgb slot and stays part of the value. So
      // "1.2" after -a goes to slot 0 whole, with the key "a0", while "r2" goes to slot 1 as "2",
      // with the key "a1".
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
  // A "c" without the "h" gets no target and is then refused as a flag word, as with -c30.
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
  // This must run before the test for repeats, since it completes the key with the channel.
  // Without that, -ar1 and -ab1 would count as the same option.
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
  // An empty value is refused because the page writes no word for an unset text. The key "g4" is
  // the gamma of H, which the page does not have.
  return !rest.empty() && key != "g4";
}

bool isPlainShellByte(char c) {
  // The equals sign may stay bare because the words follow "kuv", where a shell no longer takes
  // them for assignments.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("-_.,/+=:@%").find(c) != std::string_view::npos;
}

}  // namespace

std::string shellWord(const std::string& word) {
  // An empty word needs quotes, or the shell would drop it.
  bool plain = !word.empty();
  for (char c : word) {
    plain = plain && isPlainShellByte(c);
  }
  if (plain) {
    return word;
  }
  std::string quoted = "'";
  for (char c : word) {
    // A quote can't stand inside single quotes, so the text is closed, an escaped quote added, and
    // the text opened again: it's becomes 'it'\''s'.
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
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

// Stops at the first word that doesn't fit and returns nothing of what was read before it. An
// empty list gives the default settings.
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
      // Returns the whole word, such as -ulooks/pastel.dat, rather than the name alone.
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
