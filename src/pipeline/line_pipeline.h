// Streams a Q0 image line by line through the colour stages into the output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "colour/channel_tables.h"
#include "colour/coefficient_sets.h"
#include "colour/line_kernels.h"
#include "image_geometry.h"
#include "pipeline/image_input.h"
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
  ImageSource input;      // a file opened, not read from; or the image's bytes in memory
  std::FILE* output;      // newly created, not written to
  std::FILE* console;     // progress line and messages
  std::string inputName;  // for messages only
  std::string outputName;
  // A person watches a terminal: there each progress line is shown at once, and each output
  // line written at once. Elsewhere both are held back a while, to save system calls.
  bool consoleIsTerminal = false;
};

// A run that changes no byte, off a terminal, has the host copy the image from file to file
// where it can (unchanged_copy.h); it ends as the line loop would.

// Writes exactly height lines, showing "%4d line(s) left" CR on the console
// before each; the progress line is left open. Reads the input in blocks of
// whole lines (about 64 KiB) and never past the last line, and writes the
// output in the same blocks. Input line k is needed after the progress of
// output line k-1 (line 0 with line 1): an input that ends before it ends the
// run there, with " error: Abnormal end of " + input name written over the
// progress line; a failed write with CR LF and " error: Can't write " + output
// name (exit 2 both). Lines written before either error stay written.
// However long the console or the output is held back, its bytes, and where an
// error ends them, are those of a run that shows and writes every line at once:
// the progress reaches the console when the lines before it are written, at
// least every 0.1 s, and before the run returns or ends. A large image may be written behind,
// on a second thread that takes the stop signals meanwhile (write_behind.h): the same holds.
// Buffers that do not fit the width are allocated afresh first; a width or
// height below 1 writes nothing. Both files are made unbuffered first, so neither may
// have been read or written before, nor keep its bytes in its own buffer (open_memstream).
// An input in memory costs what a file read costs: a copy into the blocks.
void runLinePipeline(const ImageStreams& streams, ImageGeometry geometry, const LinePlan& plan,
                     LineBuffers& buffers);

}  // namespace kuv
