// Option words into run settings; a bad value ends the run here with exit 1.
#include "driver/option_parser.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "driver/procedure_file.h"
#include "files/file_names.h"
#include "files/matrix_files.h"
#include "files/table_files.h"
#include "files/text_reader.h"
#include "run_end.h"

namespace kuv {
namespace {

// A real, not rounded: bias[H] and hueOriginReal keep the whole product.
constexpr double kHueUnitsPerDegree = 256.0 / 360.0;

// Being noreturn, this lets the value helpers below read their optional right after the check,
// with no else branch.
[[noreturn]] void misuse(std::string_view text) {
  // Always "-", also for a word that began with "/".
  endRun(ExitCode::kCommandLine, errorLine("Misuse of option -" + std::string(text)),
         HelpScreen::kJapanese);
}

// Folds only A to Z and does not depend on the locale; digits, signs and bytes above 0x7F come
// back unchanged.
char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// What follows -a, -b, -g or -q: the channel it names (or kRgbAtOnce), the
// value text, and the misuse text with the selector as typed.
struct Selected {
  int channel;
  // A view into the option word, so a Selected must not outlive the word it was made from.
  std::string_view value;
  std::string misuseText;
};

// Splits an optional channel letter from the value. With 'a' and "R0.5x" it gives the red channel,
// the value "0.5x" and the misuse text "aR"; with "1.5" the first character names no channel, so
// the whole text stays the value. The caller passes the option letter in lower case, which is why
// -QB300 is reported as "qB".
Selected selectChannel(char letter, std::string_view rest) {
  int channel = rest.empty() ? kRgbAtOnce : channelOf(rest[0]);
  if (channel == kRgbAtOnce) {
    return {kRgbAtOnce, rest, std::string(1, letter)};
  }
  return {channel, rest.substr(1), std::string{letter, rest[0]}};
}

// T is deduced from both the field and the value, so the two must agree exactly: double for slope,
// bias and gamma, int16_t for levels.
template <typename T>
void store(RunSettings& settings, std::array<T, 7> ChannelCorrections::*field, int channel,
           T value) {
  std::array<T, 7>& values = settings.corrections.*field;
  if (channel != kRgbAtOnce) {
    values[static_cast<std::size_t>(channel)] = value;
    // Only turned on here: -ah2 followed by -ah1 puts the slope back to 1 but leaves the flag set.
    settings.hsvChannelGiven = settings.hsvChannelGiven || channel >= kHue;
    return;
  }
  // The three colour slots are written together; the H, S and V slots and the flag keep what
  // earlier words gave them.
  values[kRed] = value;
  values[kGreen] = value;
  values[kBlue] = value;
}

// Returns only parsed numbers: an empty text is refused here before parseReal sees it, and a text
// parseReal rejects ends the run as well.
double realValue(std::string_view text, std::string_view misuseText) {
  std::optional<double> value = text.empty() ? std::nullopt : parseReal(text);
  if (!value) {
    misuse(misuseText);
  }
  return *value;
}

// The whole number is compared, so 65538 is not taken for its low 16 bits.
std::int16_t integerValue(std::string_view text, std::int64_t low, std::int64_t high,
                          std::string_view misuseText) {
  std::optional<std::int64_t> value = text.empty() ? std::nullopt : parseInteger(text);
  // The missing value is tested first, because the two comparisons read it. Both bounds are
  // included.
  if (!value || *value < low || *value > high) {
    misuse(misuseText);
  }
  // Cannot lose bits as long as the bounds passed in fit 16 bits, as 2 to 256 and 1 to 9 do.
  return static_cast<std::int16_t>(*value);
}

void setSlope(std::string_view rest, RunSettings& settings) {
  Selected selected = selectChannel('a', rest);
  // A bad value ends the run while the arguments are being evaluated, so store is not entered and
  // the settings stay as they were. Zero and negative slopes are accepted.
  store(settings, &ChannelCorrections::slope, selected.channel,
        realValue(selected.value, selected.misuseText));
}

void setBias(std::string_view rest, RunSettings& settings) {
  Selected selected = selectChannel('b', rest);
  double value = realValue(selected.value, selected.misuseText);
  // Only the hue is typed in degrees: -bh90 stores 90 * 256 / 360 = 64, while -bs10 stores 10 as
  // it stands.
  if (selected.channel == kHue) {
    value *= kHueUnitsPerDegree;
  }
  store(settings, &ChannelCorrections::bias, selected.channel, value);
}

void setGamma(std::string_view rest, RunSettings& settings) {
  Selected selected = selectChannel('g', rest);
  double value = realValue(selected.value, selected.misuseText);
  // Written as a negation so that a NaN would be refused along with zero and negative numbers. It
  // comes before the hue test, so -gh0 is reported as "gh" but -gH2 as "g".
  if (!(value > 0)) {
    misuse(selected.misuseText);
  }
  if (selected.channel == kHue) {
    misuse("g");  // the value was good; the hue has no gamma
  }
  store(settings, &ChannelCorrections::gamma, selected.channel, value);
}

void setLevels(std::string_view rest, RunSettings& settings) {
  Selected selected = selectChannel('q', rest);
  store(settings, &ChannelCorrections::levels, selected.channel,
        integerValue(selected.value, 2, 256, selected.misuseText));
}

void setHueOrigin(std::string_view rest, RunSettings& settings) {
  // The h is required, in either case. Until it has been seen the misuse text is "c"; after that
  // it is "ch".
  if (rest.empty() || lowerAscii(rest[0]) != 'h') {
    misuse("c");
  }
  double hueUnits = realValue(rest.substr(1), "ch") * kHueUnitsPerDegree;
  // Converted before anything is stored, so both hue origin settings change together or not at
  // all.
  std::optional<std::int16_t> origin = hueOriginOf(hueUnits);
  if (!origin) {
    misuse("ch");
  }
  // Both forms are kept and can differ: -ch0.703125 gives 0.5 here and 1 as the integer.
  // hsvChannelGiven is not touched, so an origin alone does not ask for the HSV step.
  settings.corrections.hueOriginReal = hueUnits;
  settings.hueOrigin = *origin;
}

void requireNothing(std::string_view rest, std::string_view misuseText) {
  if (!rest.empty()) {
    misuse(misuseText);
  }
}

// Only completed here; the run searches for and opens the file later.
std::string fileNameValue(std::string_view rest, std::string_view extension,
                          std::string_view misuseText, const PathRules& rules) {
  if (rest.empty()) {
    misuse(misuseText);
  }
  // Cut before the extension is looked at, so one typed beyond the limit is lost and the default
  // is added instead.
  std::string_view name = rest.substr(0, rules.lengths.optionValue);
  return buildFileName(name, extension, false, rules);
}

// The options that name a support file; false for any other letter.
bool parseFileOption(char letter, std::string_view rest, RunSettings& settings,
                     const PathRules& rules) {
  // Expects the letter already in lower case, as parseOption passes it. A repeated option replaces
  // the earlier name.
  switch (letter) {
    case 'm':
      settings.rgbMatrixFile = fileNameValue(rest, kMatrixExtension, "m", rules);
      settings.useRgbMatrix = true;
      return true;
    case 'n':
      settings.hsvMatrixFile = fileNameValue(rest, kMatrixExtension, "n", rules);
      settings.useHsvMatrix = true;
      return true;
    case 'o':
      settings.operatorFile = fileNameValue(rest, kOperatorExtension, "o", rules);
      settings.useOperator = true;
      return true;
    // No use flag goes with -t or -u; the stored name is the only trace these two leave.
    case 't':
      settings.rgbTableFile = fileNameValue(rest, kTableExtension, "t", rules);
      return true;
    case 'u':
      settings.hsvTableFile = fileNameValue(rest, kTableExtension, "u", rules);
      return true;
    default:
      return false;
  }
}

// The options that take a number or nothing; false for any other letter.
bool parseValueOption(char letter, std::string_view rest, RunSettings& settings) {
  switch (letter) {
    case 'a':
      setSlope(rest, settings);
      return true;
    case 'b':
      setBias(rest, settings);
      return true;
    case 'c':
      setHueOrigin(rest, settings);
      return true;
    case 'g':
      setGamma(rest, settings);
      return true;
    case 'q':
      setLevels(rest, settings);
      return true;
    case 'z':
      settings.rank = integerValue(rest, 1, 9, "z");
      settings.rankSelect = true;
      return true;
    case 'w':
      requireNothing(rest, "w");
      settings.absoluteOperator = true;
      return true;
    case 'f':
      requireNothing(rest, "f");
      settings.preSmooth = true;
      return true;
    default:
      return false;
  }
}

}  // namespace

int channelOf(char selector) {
  constexpr std::string_view kSelectors = "rRgGbBhHsSvV";
  std::size_t place = kSelectors.find(selector);
  // Each channel holds two neighbouring places: 'G' is at 3, and 3 / 2 + 1 = 2. The view excludes
  // the literal's terminator, so '\0' is not found either.
  return place == std::string_view::npos ? kRgbAtOnce : static_cast<int>(place / 2 + 1);
}

std::optional<std::int16_t> hueOriginOf(double hueUnits) {
  double rounded = std::round(hueUnits);  // halves away from zero
  // The cast to a 32-bit integer below is defined only inside this range. The negated form sends a
  // NaN to the empty result too.
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) {
    return std::nullopt;
  }
  // The low 16 bits as two's complement, spelled out.
  std::uint32_t low = static_cast<std::uint32_t>(static_cast<std::int32_t>(rounded)) & 0xFFFFu;
  // Maps 0x8000..0xFFFF to -32768..-1: 32768 becomes 32768 - 65536 = -32768, and 65541, whose low
  // bits are 5, stays 5.
  std::int32_t wrapped = static_cast<std::int32_t>(low) - (low >= 0x8000u ? 0x10000 : 0);
  return static_cast<std::int16_t>(wrapped);
}

void parseOption(std::string_view word, RunSettings& settings, ArgumentList& arguments,
                 std::FILE* console, const PathRules& rules) {
  // A lone "-" or an empty word gets '\0', which matches no option, and so ends at the
  // unknown-option message.
  const char letter = word.size() < 2 ? '\0' : lowerAscii(word[1]);
  const std::string_view rest = word.size() < 2 ? std::string_view{} : word.substr(2);
  // Each letter belongs to one parser only, so the order of the two calls does not change the
  // result.
  if (parseValueOption(letter, rest, settings) || parseFileOption(letter, rest, settings, rules)) {
    return;
  }
  // Whatever follows the letter is ignored, so -english works like -e.
  if (letter == 'e') {
    endRun(ExitCode::kCommandLine, "", HelpScreen::kEnglish);
  }
  if (letter == 'p') {
    // An empty name is passed on as well; expandProcedure then ends the run with the listing.
    expandProcedure(rest.substr(0, rules.lengths.optionValue), arguments, console, rules);
    return;
  }
  // Taken from the word itself, not from the folded letter, so -R1 is shown as "-R" and /k9 as
  // "/k".
  endRun(ExitCode::kCommandLine, errorLine("Unknown option " + std::string(word.substr(0, 2))),
         HelpScreen::kJapanese);
}

}  // namespace kuv
