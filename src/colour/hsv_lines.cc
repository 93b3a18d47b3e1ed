// The HSV conversions as branch-free loops over 16-bit lanes, so that compilers vectorise them.
#include "colour/hsv_lines.h"

#include <algorithm>

namespace kuv {
namespace {

using Lane = std::int16_t;  // every intermediate value fits: products stay below 2^15 or go
                            // to float, and 255 * d, below 2^16, is formed in int

// All ones when the condition holds, else zero: selects without branches.
Lane maskOf(bool condition) {
  return static_cast<Lane>(-static_cast<int>(condition));
}

Lane select(Lane mask, Lane yes, Lane no) {
  return static_cast<Lane>((mask & yes) | (~mask & no));
}

// floor(n / d) for 0 <= n < 2^16 and 1 <= d <= 255. The float quotient is correctly rounded:
// when n / d is not whole it lies at least 1/d from the next whole number, far more than
// the rounding error (below 2^-24 * 256), so truncating it gives the integer quotient.
Lane wholeQuotient(int n, Lane d) {
  return static_cast<Lane>(static_cast<float>(n) / static_cast<float>(d));
}

// The largest channel is found by comparisons of the inputs (R, then G, then B on ties);
// the hue is its base plus or minus the quotient, taken of the magnitude as rgbToHsv does.
KUV_LINE_LOOP void rgbToHsvLoop(const std::uint8_t* __restrict red,
                                const std::uint8_t* __restrict green,
                                const std::uint8_t* __restrict blue, std::uint8_t* __restrict hue,
                                std::uint8_t* __restrict saturation, std::uint8_t* __restrict value,
                                std::size_t count, Lane origin) {
  for (std::size_t x = 0; x < count; ++x) {
    const Lane r = red[x];
    const Lane g = green[x];
    const Lane b = blue[x];
    const Lane redLargest = static_cast<Lane>(maskOf(r >= g) & maskOf(r >= b));
    const Lane greenLargest = maskOf(g >= b);
    const Lane largest = select(redLargest, r, select(greenLargest, g, b));
    const Lane d = static_cast<Lane>(largest - std::min(r, std::min(g, b)));
    const Lane difference =
        select(redLargest, static_cast<Lane>(g - b),
               select(greenLargest, static_cast<Lane>(b - r), static_cast<Lane>(r - g)));
    const Lane base = select(redLargest, 0, select(greenLargest, 85, 171));
    const Lane sign = static_cast<Lane>(difference >> 15);  // all ones when negative
    const Lane magnitude = static_cast<Lane>((difference ^ sign) - sign);
    const Lane grey = maskOf(d == 0);  // then both divisors are raised to 1
    const Lane s = wholeQuotient(255 * d, static_cast<Lane>(largest - grey));
    const Lane q = wholeQuotient(43 * magnitude, static_cast<Lane>(d - grey));
    const Lane h = select(grey, origin, static_cast<Lane>(base + ((q ^ sign) - sign)));
    hue[x] = static_cast<std::uint8_t>(h);
    saturation[x] = static_cast<std::uint8_t>(s);
    value[x] = static_cast<std::uint8_t>(largest);
  }
}

KUV_LINE_LOOP void rgbToHsvPlanes(ConstPlaneTrio rgb, PlaneTrio hsv, std::size_t count,
                                  std::int16_t origin) {
  rgbToHsvLoop(rgb.first, rgb.second, rgb.third, hsv.first, hsv.second, hsv.third, count,
               static_cast<std::uint8_t>(origin));
}

std::uint16_t product(std::uint16_t a, std::uint16_t b) {
  return static_cast<std::uint16_t>(std::uint32_t{a} * b);  // at most 255 * 255
}

std::uint16_t maskOf16(bool condition) {
  return static_cast<std::uint16_t>(-static_cast<int>(condition));
}

// p, q and t as hsvToRgb forms them; each sector's masks pick its three channels. A grey
// needs no case of its own: with S = 0, p, q and t are all V.
KUV_LINE_LOOP void hsvToRgbLoop(const std::uint8_t* __restrict hue,
                                const std::uint8_t* __restrict saturation,
                                const std::uint8_t* __restrict value, std::uint8_t* __restrict red,
                                std::uint8_t* __restrict green, std::uint8_t* __restrict blue,
                                std::size_t count) {
  for (std::size_t x = 0; x < count; ++x) {
    const std::uint16_t h = hue[x];
    const std::uint16_t s = saturation[x];
    const std::uint16_t v = value[x];
    const auto sector = static_cast<std::uint16_t>(h / 43);
    const auto f = static_cast<std::uint16_t>(h - product(sector, 43));
    const auto p =
        static_cast<std::uint16_t>(product(static_cast<std::uint16_t>(255 - s), v) / 255);
    const auto q = static_cast<std::uint16_t>(
        product(static_cast<std::uint16_t>(255 - product(s, f) / 43), v) / 255);
    const auto t = static_cast<std::uint16_t>(
        product(
            static_cast<std::uint16_t>(255 - product(s, static_cast<std::uint16_t>(43 - f)) / 43),
            v) /
        255);
    const std::uint16_t m0 = maskOf16(sector == 0);
    const std::uint16_t m1 = maskOf16(sector == 1);
    const std::uint16_t m2 = maskOf16(sector == 2);
    const std::uint16_t m3 = maskOf16(sector == 3);
    const std::uint16_t m4 = maskOf16(sector == 4);
    const std::uint16_t m5 = maskOf16(sector == 5);
    red[x] = static_cast<std::uint8_t>(((m0 | m5) & v) | (m1 & q) | ((m2 | m3) & p) | (m4 & t));
    green[x] = static_cast<std::uint8_t>((m0 & t) | ((m1 | m2) & v) | (m3 & q) | ((m4 | m5) & p));
    blue[x] = static_cast<std::uint8_t>(((m0 | m1) & p) | (m2 & t) | ((m3 | m4) & v) | (m5 & q));
  }
}

KUV_LINE_LOOP void hsvToRgbPlanes(ConstPlaneTrio hsv, PlaneTrio rgb, std::size_t count) {
  hsvToRgbLoop(hsv.first, hsv.second, hsv.third, rgb.first, rgb.second, rgb.third, count);
}

}  // namespace

RgbToHsvLine rgbToHsvLine(VectorLevel level) {
  return LineCopies<rgbToHsvPlanes>::at(level);
}

HsvToRgbLine hsvToRgbLine(VectorLevel level) {
  return LineCopies<hsvToRgbPlanes>::at(level);
}

}  // namespace kuv
