// Streams a Q0 image line by line through the colour stages into the output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "colour/channel_tables.h"
#include "colour/coefficient_sets.h"
#include "colour/line_kernels.h"
#include "image_geometry.h"
#include "pipeline/line_window.h"
#include "pipeline/mask_operations.h"

namespace kuv {

// The widest kernel copies this processor runs.
VectorLevel hostVectorLevel();

// Everything a run decides about the pixels, settled before the first line.
struct LinePlan {
  bool useRgbMatrix = false;
  bool needHsv = false;
  bool useHsvMatrix = false;
  CoefficientSet rgbMatrix;
  CoefficientSet hsvMatrix;
  CoefficientSet operatorSet;
  std::int16_t hueOrigin = 0;
  MaskSettings mask;
  ChannelTables tables = identityTables();
  VectorLevel vectorLevel = hostVectorLevel();  // which kernel copies run; the bytes are the same
};

struct ImageStreams {
  std::FILE* input;       // positioned at the first byte
  std::FILE* output;      // newly created
  std::FILE* console;     // progress line and messages
  std::string inputName;  // for messages only
  std::string outputName;
};

// Writes exactly height lines, showing "%4d line(s) left" CR on the console
// before each (flushed); the progress line is left open. Reads the input in
// blocks of whole lines (about 64 KiB) and never past the last line; each
// output line is written and flushed at once, so a failing write is met at its
// own line. Input line k is needed after the progress of output line k-1 (line 0
// with line 1): an input that ends before it ends the run there, with
// " error: Abnormal end of " + input name written over the progress line; a
// failed write with CR LF and " error: Can't write " + output name (exit 2
// both). Lines written before either error stay written.
// Buffers that do not fit the width are allocated afresh first; a width or
// height below 1 writes nothing. An output on a file descriptor is made unbuffered
// first, so it must not have been written to before.
void runLinePipeline(const ImageStreams& streams, ImageGeometry geometry, const LinePlan& plan,
                     LineBuffers& buffers);

}  // namespace kuv
