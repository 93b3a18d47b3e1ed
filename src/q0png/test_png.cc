// Test PNGs through libpng's own writer and whole-image reader.
#include "test_png.h"

#include <utility>

namespace kuv {
namespace {

// Builds small PNGs in memory and reads PNGs back for the tests. encodeTestPng keeps the strings
// and vectors and passes raw pointers to writeStage, where an error raised by this handler lands;
// a failed picture comes out as an empty string. decodeToRgb goes through libpng's simplified
// reading calls and pngHeaderOf reads the header bytes itself, so neither depends on the converter
// being tested.
[[noreturn]] void failSilently(png_structp png, png_const_charp /*message*/) {
  png_longjmp(png, 1);
}

void dropWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// Written through callbacks rather than a memory stream, which not every host has.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp /*png*/) {}

// Holds nothing with a destructor: libpng may longjmp back here.
bool writeStage(png_structp png, png_infop info, const TestPng* picture, png_bytepp rows,
                png_textp text) {
  if (setjmp(png_jmpbuf(png)) != 0) {
    return false;
  }
  png_set_IHDR(png, info, picture->width, picture->height, picture->bitDepth, picture->colourType,
               picture->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!picture->palette.empty()) {
    png_set_PLTE(png, info, picture->palette.data(), static_cast<int>(picture->palette.size()));
  }
  // A PNG has a single tRNS chunk, so alpha values for the palette take precedence over one
  // transparent colour.
  if (!picture->paletteAlpha.empty()) {
    png_set_tRNS(png, info, picture->paletteAlpha.data(),
                 static_cast<int>(picture->paletteAlpha.size()), nullptr);
  } else if (picture->transparent) {
    png_set_tRNS(png, info, nullptr, 0, &*picture->transparent);
  }
  if (text != nullptr) {
    png_set_text(png, info, text, 1);
  }
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

}  // namespace

std::string encodeTestPng(const TestPng& picture) {
  std::string bytes;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failSilently, dropWarning);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &bytes, appendBytes, flushNothing);
  const std::size_t stride = picture.height == 0 ? 0 : picture.rows.size() / picture.height;
  std::vector<png_bytep> rows;
  std::vector<std::uint8_t> pixels = picture.rows;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    rows.push_back(pixels.data() + stride * y);
  }
  std::string key = "Comment";
  std::string value = picture.text;
  png_text text{};
  text.compression = PNG_TEXT_COMPRESSION_NONE;
  text.key = key.data();
  text.text = value.data();
  const bool written =
      writeStage(png, info, &picture, rows.data(), picture.text.empty() ? nullptr : &text);
  png_destroy_write_struct(&png, &info);
  return written ? bytes : std::string();
}

TestPng pngOf(std::uint32_t width, std::uint32_t height, int colourType, int bitDepth,
              std::vector<std::uint8_t> rows) {
  TestPng png;
  png.width = width;
  png.height = height;
  png.colourType = colourType;
  png.bitDepth = bitDepth;
  png.rows = std::move(rows);
  return png;
}

// The noise hardly compresses, so nearly all of the file is image data, and half of it keeps the
// header whole but breaks off inside the pixels.
std::string truncatedPng() {
  const std::string bytes =
      encodeTestPng(pngOf(32, 32, PNG_COLOR_TYPE_RGB, 8, patternPixels(32, 32)));
  return bytes.substr(0, bytes.size() / 2);
}

std::vector<std::uint8_t> bytesFrom(std::initializer_list<int> values) {
  std::vector<std::uint8_t> bytes;
  for (int value : values) {
    bytes.push_back(static_cast<std::uint8_t>(value));
  }
  return bytes;
}

std::string bytesOf(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> patternPixels(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> pixels;
  // Seeded from the size alone, so two calls with the same size give the same pixels and a test
  // can call it again for the expected bytes.
  std::uint32_t state = width * 7919u + height;
  for (std::size_t i = 0; i < std::size_t{width} * height * 3; ++i) {
    state = state * 1103515245u + 12345u;
    // The top byte is used because the low bits of such a generator repeat after very few steps.
    pixels.push_back(static_cast<std::uint8_t>(state >> 24));
  }
  return pixels;
}

std::optional<PngHeader> pngHeaderOf(const std::string& bytes) {
  // Signature (8), IHDR length (4) and type (4), then the fields.
  if (bytes.size() < 29 || bytes.compare(12, 4, "IHDR") != 0) {
    return std::nullopt;
  }
  // char may be signed: without the cast to uint8_t, 0x81 would widen to 0xFFFFFF81 and spoil the
  // bytes it is combined with.
  auto byteAt = [&bytes](std::size_t at) {
    return std::uint32_t{static_cast<std::uint8_t>(bytes[at])};
  };
  // PNG stores numbers with the high byte first: 00 00 02 81 is 2 x 256 + 129 = 641.
  auto wordAt = [&byteAt](std::size_t at) {
    return byteAt(at) << 24 | byteAt(at + 1) << 16 | byteAt(at + 2) << 8 | byteAt(at + 3);
  };
  // Bytes 26 and 27, compression and filter, are passed over. The last byte read is 28, hence the
  // minimum of 29 bytes above.
  return PngHeader{wordAt(16), wordAt(20), static_cast<int>(byteAt(24)),
                   static_cast<int>(byteAt(25)), static_cast<int>(byteAt(28))};
}

std::string decodeToRgb(const std::string& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    return "";
  }
  // Goes between the two calls: the first fills in the file's own format, and this replaces it
  // with the one wanted. PNG_IMAGE_SIZE depends on it, so the buffer is sized only afterwards.
  image.format = PNG_FORMAT_RGB;
  std::string pixels(PNG_IMAGE_SIZE(image), '\0');
  // A row stride of 0 means rows without gaps, the same layout as a Q0 image.
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return "";
  }
  return pixels;
}

}  // namespace kuv
