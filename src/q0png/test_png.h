// Test support: PNGs of every kind written by libpng itself, and decoded by it.
#pragma once

#include <png.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace kuv {

struct TestPng {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  int colourType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<png_color> palette;
  std::vector<png_byte> paletteAlpha;       // tRNS of a palette
  std::optional<png_color_16> transparent;  // tRNS of grey or RGB
  std::string text;                         // a tEXt chunk when not empty
  std::vector<std::uint8_t> rows;           // packed as the PNG holds them (16 bits big-endian)
};

// The PNG's bytes; empty when libpng refuses the description.
std::string encodeTestPng(const TestPng& picture);

TestPng pngOf(std::uint32_t width, std::uint32_t height, int colourType, int bitDepth,
              std::vector<std::uint8_t> rows);

// The first half of a 32 x 32 RGB PNG.
std::string truncatedPng();

// Bytes from small numbers, and back to a string.
std::vector<std::uint8_t> bytesFrom(std::initializer_list<int> values);
std::string bytesOf(const std::vector<std::uint8_t>& bytes);

// `width` x `height` RGB pixels that differ from their neighbours.
std::vector<std::uint8_t> patternPixels(std::uint32_t width, std::uint32_t height);

// The header fields of a PNG's bytes.
struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bitDepth = 0;
  int colourType = 0;
  int interlace = 0;
};
std::optional<PngHeader> pngHeaderOf(const std::string& bytes);

// The pixels as 8-bit RGB, by libpng's whole-image reader; empty on failure.
std::string decodeToRgb(const std::string& bytes);

}  // namespace kuv
