// The six 256-entry lookup tables that carry every per-channel correction.
#pragma once

#include <array>
#include <cstdint>

namespace kuv {

// Channel numbers as the selector letters "rRgGbBhHsSvV" give them.
enum ChannelId : int { kRed = 1, kGreen = 2, kBlue = 3, kHue = 4, kSaturation = 5, kValue = 6 };

using ChannelTable = std::array<std::uint8_t, 256>;  // entry i: output for input i

// Indexed by ChannelId; slot 0 is unused so indices match the channel numbers.
using ChannelTables = std::array<ChannelTable, 7>;

// What the command line asks of each channel; arrays indexed by ChannelId.
struct ChannelCorrections {
  std::array<double, 7> slope{1, 1, 1, 1, 1, 1, 1};
  std::array<double, 7> bias{};                                           // for H in hue units
  std::array<double, 7> gamma{1, 1, 1, 1, 1, 1, 1};                       // > 0; H has none
  std::array<std::int16_t, 7> levels{256, 256, 256, 256, 256, 256, 256};  // 2..256
  double hueOriginReal = 0;                                               // hue units
};

// Every table maps each value to itself.
ChannelTables identityTables();

// True when the table maps every value to itself, so that its lookups can be left out.
bool isIdentity(const ChannelTable& table);

// (v * a + b) clamped to 0..255, then the gamma g > 0; rounded half away from zero.
// A sum that is not a number gives 0; one of any size above 255 gives 255.
std::uint8_t correctValue(int v, double g, double a, double b);

// Snaps v to one of q (2..256) levels spread evenly over 0..255, always
// including 0 and 255; q = 256 keeps v. A q outside 2..256 acts as the nearest bound.
std::uint8_t quantiseValue(std::uint8_t v, int q);

// Slope a and bias b act on the signed distance of hue v from the origin o
// (hue units); the result wraps and is snapped to q points from the origin.
// Never undefined: values too large for 32 bits are reduced modulo 256 first,
// and a turned distance that is not finite lands on the origin.
std::uint8_t correctHue(std::uint8_t v, double a, double b, double o, int q);

// Rewrites every entry of the six tables with its corrected value, so a table
// loaded from a file comes out as correction(file table(input)).
void buildChannelTables(ChannelTables& tables, const ChannelCorrections& corrections);

}  // namespace kuv
