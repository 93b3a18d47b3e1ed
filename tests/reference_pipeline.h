// A plain whole-image filter that the streamed pipeline must match byte for byte,
// and a runner that streams an image held in memory through the real pipeline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image_geometry.h"
#include "pipeline/line_pipeline.h"
#include "run_end.h"

namespace kuv {

// The whole image in memory, every stage written out from its definition.
std::vector<std::uint8_t> referenceFilter(const std::vector<std::uint8_t>& image,
                                          ImageGeometry geometry, const LinePlan& plan);

struct StreamedRun {
  std::string output;           // every byte that reached the output file
  std::string console;          // progress text (the run end's message is in `end`)
  std::optional<RunEnd> end;    // set when the run ended early
  long inputPosition = 0;       // where the input stream stood afterwards
  std::size_t outputCalls = 0;  // writes that reached the output (0 on Windows: not counted)
};

// Runs runLinePipeline on `input` named "in.q0" into "out.q0", with a console that is
// taken for a terminal or not. With a capacity the output takes that many bytes and then
// refuses every write.
StreamedRun streamImage(const std::string& input, ImageGeometry geometry, const LinePlan& plan,
                        std::optional<std::size_t> outputCapacity = std::nullopt,
                        bool consoleIsTerminal = false);

// The same with the input handed over as bytes in memory (inputPosition stays 0).
StreamedRun streamImageFromMemory(const std::string& input, ImageGeometry geometry,
                                  const LinePlan& plan,
                                  std::optional<std::size_t> outputCapacity = std::nullopt);

// The same with an output that takes a quarter of a second over its first write, then takes
// `outputCapacity` bytes in all, so that the lines computed run ahead of those written.
StreamedRun streamImageSlowly(const std::string& input, ImageGeometry geometry,
                              const LinePlan& plan, std::size_t outputCapacity);

// The same with both images in files, as a run of kuv has them, so that the host may copy
// between them; a capacity is a full disk there (a limit on the size of files). The console
// is no file, so the limit leaves it alone. Null where the host can't limit the size.
std::optional<StreamedRun> streamImageBetweenFiles(const std::string& input, ImageGeometry geometry,
                                                   const LinePlan& plan,
                                                   std::optional<std::size_t> outputCapacity);

// Bytes of a vector as a string and back, for comparisons.
std::string asText(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> asBytes(const std::string& text);

}  // namespace kuv
