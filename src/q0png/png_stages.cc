// The libpng stages. Nothing here owns a C++ object: a libpng error longjmps
// straight back to the setjmp of the stage it happened in.
#include "q0png/png_stages.h"

#include <new>

namespace kuv {
namespace {

// libpng's own handlers would print to stderr; the caller reports instead.
[[noreturn]] void failSilently(png_structp png, png_const_charp /*message*/) {
  // A libpng error handler must not return. The value 1 makes the stage's setjmp come back
  // non-zero, and the stage then gives false.
  png_longjmp(png, 1);
}

void dropWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// The largest size a PNG header can hold: larger ones are refused by libpng
// itself, smaller ones reach the caller's own size check.
constexpr png_uint_32 kLargestPngSide = 0x7fffffff;

}  // namespace

PngHandle::PngHandle(Mode mode, std::FILE* file) : mode_(mode) {
  png_ = mode == Mode::kRead
             ? png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failSilently, dropWarning)
             : png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failSilently, dropWarning);
  if (png_ != nullptr) {
    info_ = png_create_info_struct(png_);
  }
  // Catches both failures, since info_ also stays null when png_ could not be made. The destructor
  // does not run for a constructor that throws, so the structs are released here first.
  if (info_ == nullptr) {
    destroy();
    throw std::bad_alloc();
  }
  png_init_io(png_, file);
}

PngHandle::~PngHandle() {
  destroy();
}

void PngHandle::destroy() {
  // libpng's destroy functions set the pointer they are given to null, so a second call ends here.
  if (png_ == nullptr) {
    return;
  }
  if (mode_ == Mode::kRead) {
    png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr);
  } else {
    png_destroy_write_struct(&png_, info_ != nullptr ? &info_ : nullptr);
  }
}

bool writePngHeader(png_structp png, png_infop info, std::uint32_t width, std::uint32_t height) {
  // Set anew in each stage: the jump target of an earlier stage is dead once that function has
  // returned.
  if (setjmp(png_jmpbuf(png)) != 0) {
    return false;
  }
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  return true;
}

bool writePngRow(png_structp png, const std::uint8_t* row) {
  if (setjmp(png_jmpbuf(png)) != 0) {
    return false;
  }
  png_write_row(png, row);
  return true;
}

bool writePngEnd(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png)) != 0) {
    return false;
  }
  png_write_end(png, info);
  return true;
}

bool readPngHeader(png_structp png, png_infop info, PngSize* size) {
  if (setjmp(png_jmpbuf(png)) != 0) {
    return false;
  }
  // Must come before png_read_info, which checks the declared size against these limits.
  png_set_user_limits(png, kLargestPngSide, kLargestPngSide);
  png_read_info(png, info);
  size->width = png_get_image_width(png, info);
  size->height = png_get_image_height(png, info);
  return true;
}

bool readPngConversions(png_structp png, png_infop info, PngLayout* layout) {
  if (setjmp(png_jmpbuf(png)) != 0) {
    return false;
  }
  // Taken before any conversion is applied, so these are the values stored in the file.
  const png_byte colourType = png_get_color_type(png, info);
  const png_byte bitDepth = png_get_bit_depth(png, info);
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(png);
  }
  // The palette type has the colour bit set as well, so palette images skip this branch.
  if ((colourType & PNG_COLOR_MASK_COLOR) == 0) {
    if (bitDepth < 8) {
      png_set_expand_gray_1_2_4_to_8(png);
    }
    png_set_gray_to_rgb(png);
  }
  // Applies to palette, grey and RGB alike, and is what turns three channels into four.
  if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
    png_set_tRNS_to_alpha(png);
  }
  // Scaling rounds where stripping would cut: 0x00FF becomes 1, not 0.
  if (bitDepth == 16) {
    png_set_scale_16(png);
  }
  // Has to be asked for before png_read_update_info, which settles the row format; the getters
  // after that call describe the converted rows.
  layout->passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  layout->channels = png_get_channels(png, info);
  const bool isRgb8 =
      png_get_bit_depth(png, info) == 8 && (layout->channels == 3 || layout->channels == 4);
  // Confirms that a row takes exactly width x channels bytes, the size readPngRow needs: 5 RGBA
  // pixels make 20. Any other layout gives false, just like a libpng error.
  return isRgb8 && png_get_rowbytes(png, info) ==
                       std::size_t{png_get_image_width(png, info)} * layout->channels;
}

bool readPngRow(png_structp png, std::uint8_t* row) {
  if (setjmp(png_jmpbuf(png)) != 0) {
    return false;
  }
  png_read_row(png, row, nullptr);
  return true;
}

bool readPngEnd(png_structp png) {
  if (setjmp(png_jmpbuf(png)) != 0) {
    return false;
  }
  png_read_end(png, nullptr);
  return true;
}

}  // namespace kuv
