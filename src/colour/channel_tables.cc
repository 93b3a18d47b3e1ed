// Builds the per-channel lookup tables from slope, bias, gamma and levels.
#include "colour/channel_tables.h"

#include <algorithm>
#include <cmath>

namespace kuv {
namespace {

// Rounds half away from zero into 0..255; NaN gives 0, so no conversion of it happens.
std::uint8_t roundToByte(double x) {
  if (!(x > 0)) {
    return 0;
  }
  return static_cast<std::uint8_t>(std::round(std::min(x, 255.0)));
}

// Round(x) mod 256 for any real. The reduction is done in floating point, where it is
// exact for whole numbers, so no value is too large to convert. Non-finite values give 0.
int roundedModulo256(double x) {
  if (!std::isfinite(x)) {
    return 0;
  }
  double rest = std::fmod(std::round(x), 256.0);
  if (rest < 0) {
    rest += 256.0;
  }
  return static_cast<int>(rest);
}

// Levels outside 2..256 would divide by zero or overflow a byte.
int validLevels(int q) {
  return std::clamp(q, 2, 256);
}

// Whether the corrections of channel `i` give back every entry: the identity step and all
// levels (correctValue and quantiseValue return v), or for H a turn by 1 about a whole origin
// that the arithmetic holds exactly.
bool changesNothing(const ChannelCorrections& corrections, std::size_t i, bool hue) {
  const double origin = corrections.hueOriginReal;
  const bool step = corrections.slope[i] == 1 && corrections.bias[i] == 0 &&
                    corrections.levels[i] >= 256 && (hue || corrections.gamma[i] == 1);
  return step && (!hue || (origin == std::round(origin) && std::fabs(origin) <= 0x1p31));
}

}  // namespace

ChannelTables identityTables() {
  ChannelTables tables{};
  for (ChannelTable& table : tables) {
    for (int i = 0; i < 256; ++i) {
      table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    }
  }
  return tables;
}

bool isIdentity(const ChannelTable& table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i] != i) {
      return false;
    }
  }
  return true;
}

std::uint8_t correctValue(int v, double g, double a, double b) {
  const double x = v * a + b;
  if (!(x > 0)) {
    return 0;
  }
  const double clamped = std::min(x, 255.0);
  if (g == 1) {
    return roundToByte(clamped);
  }
  const double y = std::log(clamped / 255) / g;
  if (y <= -20) {
    return 0;
  }
  return roundToByte(255 * std::exp(y));
}

std::uint8_t quantiseValue(std::uint8_t v, int q) {
  const std::uint32_t levels = static_cast<std::uint32_t>(validLevels(q));
  const std::uint32_t level = std::uint32_t{v} * levels / 256;
  return static_cast<std::uint8_t>(level * 255 / (levels - 1));
}

std::uint8_t correctHue(std::uint8_t v, double a, double b, double o, int q) {
  const int origin = roundedModulo256(o);
  // From -128 to 127: the hue opposite the origin counts as -128.
  const int distance = (int{v} + 128 - origin + 256) % 256 - 128;
  const std::uint32_t turned = static_cast<std::uint32_t>(roundedModulo256(distance * a + b));
  const std::uint32_t levels = static_cast<std::uint32_t>(validLevels(q));
  const std::uint32_t snapped = turned * levels / 256 * 256 / levels;
  // The real origin goes back in, not the rounded one, so a fractional origin can lift
  // the result by one.
  return static_cast<std::uint8_t>(roundedModulo256(snapped + o));
}

void buildChannelTables(ChannelTables& tables, const ChannelCorrections& corrections) {
  // A run sets few corrections: the tables of the rest are left as they are, not rebuilt.
  for (const ChannelId c : {kRed, kGreen, kBlue, kSaturation, kValue}) {
    const auto i = static_cast<std::size_t>(c);
    if (changesNothing(corrections, i, false)) {
      continue;
    }
    for (std::uint8_t& entry : tables[i]) {
      entry = quantiseValue(
          correctValue(entry, corrections.gamma[i], corrections.slope[i], corrections.bias[i]),
          corrections.levels[i]);
    }
  }
  const auto h = static_cast<std::size_t>(kHue);
  if (changesNothing(corrections, h, true)) {
    return;
  }
  for (std::uint8_t& entry : tables[h]) {
    entry = correctHue(entry, corrections.slope[h], corrections.bias[h], corrections.hueOriginReal,
                       corrections.levels[h]);
  }
}

}  // namespace kuv
