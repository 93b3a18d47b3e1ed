// libpng one guarded stage at a time: the only frames its error longjmp can land in.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace kuv {

// A libpng read or write struct with its info struct, destroyed together.
// libpng prints nothing: its errors longjmp silently back into the stage that
// met them, and its warnings are dropped.
class PngHandle {
 public:
  enum class Mode { kRead, kWrite };

  // Streams through `file`, which the caller keeps open and closes. Throws
  // std::bad_alloc when libpng can't allocate its structs.
  PngHandle(Mode mode, std::FILE* file);
  ~PngHandle();
  PngHandle(const PngHandle&) = delete;
  PngHandle& operator=(const PngHandle&) = delete;

  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  void destroy();

  Mode mode_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// Every stage below sets its own setjmp and touches nothing but the raw
// pointers it gets, so no destructor is ever skipped. Each gives false when
// libpng met an error: a damaged or truncated PNG, or a failed write.

// An 8-bit RGB, non-interlaced PNG of this size: the header chunks.
bool writePngHeader(png_structp png, png_infop info, std::uint32_t width, std::uint32_t height);
bool writePngRow(png_structp png, const std::uint8_t* row);  // width x 3 bytes
bool writePngEnd(png_structp png, png_infop info);

// The size the PNG header declares, before anything is sized from it.
struct PngSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The rows as readPngRow delivers them once readPngConversions has run.
struct PngLayout {
  std::size_t channels = 0;  // 3 (R, G, B) or 4 (R, G, B, alpha), 8 bits each
  int passes = 1;            // 7 for an interlaced PNG: every row is read once per pass
};

// Reads the chunks up to the image data. Sizes up to 2^31 - 1 pass here, so
// the caller can refuse them with its own message.
bool readPngHeader(png_structp png, png_infop info, PngSize* size);

// Asks libpng for 8-bit RGB or RGBA rows: palette and greyscale expanded to
// RGB, 1, 2 and 4 bits to 8, a transparent colour (tRNS) to alpha, and 16 bits
// scaled to 8 with rounding. Colour-space chunks are not applied.
bool readPngConversions(png_structp png, png_infop info, PngLayout* layout);

// The next row of the current pass into `row` (width x channels bytes); an
// interlaced pass adds its pixels to what the row already holds.
bool readPngRow(png_structp png, std::uint8_t* row);

// The chunks after the image data, checked as well.
bool readPngEnd(png_structp png);

}  // namespace kuv
