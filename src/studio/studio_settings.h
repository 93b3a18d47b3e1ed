// The page's settings: every value as the user typed it, turned into kuv's words and back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::studio {

// Slot 0 is R, G and B at once ("rgb"); slots 1..6 are R, G, B, H, S, V as in ChannelId.
inline constexpr std::size_t kChannelSlots = 7;
using ChannelTexts = std::array<std::string, kChannelSlots>;  // "" = not set

// The names of the slots, "rgb", "r", ... "v", as the page and its requests call them.
extern const std::array<std::string_view, kChannelSlots> kSlotNames;
inline constexpr std::size_t kHueSlot = 4;  // the hue has no gamma

struct StudioSettings {
  std::string procedure;          // -p
  ChannelTexts slope;             // -a
  ChannelTexts bias;              // -b (degrees for H)
  ChannelTexts gamma;             // -g (slot H is never set: the hue has no gamma)
  ChannelTexts levels;            // -q
  std::string hueOrigin;          // -ch, degrees
  std::string rgbTable;           // -t
  std::string hsvTable;           // -u
  std::string rgbMatrix;          // -m
  std::string hsvMatrix;          // -n
  std::string valueOperator;      // -o
  bool absoluteOperator = false;  // -w
  std::string rank;               // -z, as typed; "" = not set (kuv judges every other text)
  bool preSmooth = false;         // -f
  bool operator==(const StudioSettings&) const = default;
};

// The control group of the page that a word belongs to: "procedure", "rgb", "r" .. "v"
// (corrections of that slot and, for "h", the hue origin), "t", "u", "m", "n", "o", "z", "f"
// ("w" belongs to "o").
struct StudioWord {
  std::string word;
  std::string group;
};

// The four options with a channel selector, in the order their words are written.
struct ChannelOption {
  char letter;
  ChannelTexts StudioSettings::*texts;
};
inline constexpr std::array<ChannelOption, 4> kChannelOptions = {{{'a', &StudioSettings::slope},
                                                                  {'b', &StudioSettings::bias},
                                                                  {'g', &StudioSettings::gamma},
                                                                  {'q', &StudioSettings::levels}}};

// The options that take a file name, in the order their words are written.
struct FileOption {
  char letter;
  std::string StudioSettings::*text;
};
inline constexpr std::array<FileOption, 5> kFileOptions = {{{'t', &StudioSettings::rgbTable},
                                                            {'u', &StudioSettings::hsvTable},
                                                            {'m', &StudioSettings::rgbMatrix},
                                                            {'n', &StudioSettings::hsvMatrix},
                                                            {'o', &StudioSettings::valueOperator}}};

// kuv's words in the one order the page shows: -p; -a -b -g -q of rgb, r, g, b, h, s, v; -ch,
// -t, -u, -m, -n, -o, -w, -z, -f. Later words win in kuv, so a channel's own value overrides
// the rgb one, and every value overrides what the procedure set.
std::vector<StudioWord> wordsOf(const StudioSettings& settings);

// The words alone.
std::vector<std::string> wordTexts(const std::vector<StudioWord>& words);

// The settings that give exactly `words`, when they are words of the page's form (each option
// once at most, in any order, letters in any case); empty for anything else.
std::optional<StudioSettings> settingsOfWords(const std::vector<std::string>& words);

// The first support-file value (-t, -u, -m, -n, -o) that names a folder ("/" or "\" in it), so
// that kuv would read it outside the current folder and the search's places; empty when none.
std::optional<std::string> supportNameWithFolder(const StudioSettings& settings);

// `word` as a POSIX shell reads it back: as it is when the shell would not change it, else in
// single quotes.
std::string shellWord(const std::string& word);

// `words` as one line for a POSIX shell: "kuv", each word, quoted where the shell would
// otherwise change it.
std::string commandLineOf(const std::vector<std::string>& words);

}  // namespace kuv::studio
