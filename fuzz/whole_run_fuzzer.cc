// The whole run on a tiny image: fuzzed options, headers, support files and image bytes,
// checked against what a user relies on.
//
// Input, in parts ended by NUL bytes: option words, in.ipr, in.fal, f.tbl, f.mtx, f.opr, and
// last the bytes of in.q0 (NULs included). An empty part is a missing file. Only words that
// begin with "-" are kept, every "/" becomes "_", and "in out" follows them. A run that
// succeeds is run again on its image cut short (where the first image byte says) and with
// bytes added, and its pixels are made again from the image in memory at every kernel level
// the processor runs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "colour/line_kernels.h"
#include "driver/run_driver.h"
#include "fuzz_support.h"
#include "pipeline/image_input.h"
#include "pipeline/write_behind.h"

namespace kuv::fuzz {
namespace {

constexpr std::size_t kMostOptions = 30;
const std::vector<std::string> kInputFiles = {"in.ipr", "in.fal", "f.tbl",
                                              "f.mtx",  "f.opr",  "in.q0"};

struct Expected {
  bool invalidHeader = false;
  ImageGeometry geometry;
  std::size_t imageBytes = 0;  // height x width x 3
};

// The geometry the headers give, read as files/header_files.h says: ".fal", then ".ipr", else
// 640 x 400.
Expected expectedRun(std::string_view ipr, std::string_view fal) {
  ImageGeometry geometry;
  Expected expected;
  for (auto [text, skipFirstLine] : {std::pair{fal, true}, std::pair{ipr, false}}) {
    if (text.empty()) {
      continue;
    }
    std::optional<ImageGeometry> read = referenceGeometry(text, skipFirstLine, kPosixRules);
    expected.invalidHeader = expected.invalidHeader || !read;
    geometry = read.value_or(geometry);
  }
  if (geometry.width < 0) {
    geometry = {640, 400};
  }
  expected.geometry = geometry;
  expected.imageBytes = std::size_t{3} * static_cast<std::size_t>(geometry.width) *
                        static_cast<std::size_t>(geometry.height);
  return expected;
}

std::vector<std::string> optionWords(std::string_view text) {
  std::vector<std::string> words;
  for (std::string& word : wordsOf(withinFolder(text))) {
    if (word[0] == '-' && words.size() < kMostOptions) {
      words.push_back(std::move(word));
    }
  }
  return words;
}

std::string runIn(const std::vector<std::string>& options, int& code) {
  std::vector<std::string> words = options;
  words.insert(words.end(), {"in", "out"});
  char* text = nullptr;
  std::size_t length = 0;
  std::FILE* console = open_memstream(&text, &length);
  code = runKuv(words, console, HelpEncoding::kShiftJis);
  std::fclose(console);
  std::string consoleText(text, length);
  std::free(text);
  return consoleText;
}

void checkCode(int code, const std::string& console, const Expected& expected) {
  if (code != 0 && code != 1 && code != 2 && code != 203) {
    finding("exit code " + std::to_string(code));
  }
  if (code == 0 && expected.invalidHeader) {
    finding("a run with an invalid header succeeded");
  }
  if (code == 0 && !console.ends_with("\r\ndone ...\r\n")) {
    finding("a run ended with 0 without \"done ...\"");
  }
  if (code == 203 && !console.ends_with("\a error: Not enough memory\r\n")) {
    finding("exit code 203 without its message");
  }
}

// The output: none before the " => " line, exactly the image's size on success, the headers
// copied up to Ctrl-Z, and the input's bytes when no option changes them.
void checkOutput(int code, const std::string& console, const std::vector<std::string_view>& parts,
                 bool withOptions, const Expected& expected) {
  const std::string_view image = parts[6];
  const bool started = console.find("in.q0 => out.q0\r\n") != std::string::npos;
  std::optional<std::string> output = readFile("out.q0");
  if (!started && (output || readFile("out.ipr") || readFile("out.fal"))) {
    finding("an output file exists though the run stopped before creating it");
  }
  if (console.find("Abnormal end of in.q0") != std::string::npos &&
      image.size() >= expected.imageBytes) {
    finding("an abnormal end with the whole image there");
  }
  if (code != 0) {
    return;
  }
  if (image.size() < expected.imageBytes) {
    finding("success on a short image");
  }
  if (!output || output->size() != expected.imageBytes) {
    finding("the output is not height x width x 3 bytes");
  }
  if (!withOptions && *output != image.substr(0, expected.imageBytes)) {
    finding("a run without options changed the pixels");
  }
  for (auto [name, text] : {std::pair{"ipr", parts[1]}, std::pair{"fal", parts[2]}}) {
    std::optional<std::string> copy = readFile(std::string("out.") + name);
    if (text.empty() ? copy.has_value() : copy != std::string(textOf(text))) {
      finding(std::string("out.") + name + " is not the input's header up to Ctrl-Z");
    }
  }
}

// A stream's bytes from its start.
std::string streamText(std::FILE* stream) {
  std::string text;
  std::rewind(stream);
  for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) {
    text.push_back(static_cast<char>(c));
  }
  return text;
}

struct MemoryRun {
  std::string output;
  std::string console;
  std::string end;  // the message of a run that ended early
};

// The pipeline on `image` in memory into a scratch file, with a console taken for a terminal
// or not.
MemoryRun runFromMemory(const LinePlan& plan, std::string_view image, ImageGeometry geometry,
                        LineBuffers& buffers, bool terminal) {
  std::FILE* console = std::tmpfile();
  std::FILE* output = std::tmpfile();
  if (console == nullptr || output == nullptr) {
    finding("no scratch stream");
  }
  MemoryRun run;
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(image.data()), image.size());
  try {
    runLinePipeline({bytes, output, console, "in.q0", "out.q0", terminal}, geometry, plan, buffers);
  } catch (const RunEnd& end) {
    run.end = end.message;
  }
  run.output = streamText(output);
  run.console = streamText(console);
  std::fclose(console);
  std::fclose(output);
  return run;
}

// The pixels of a successful run once more, from the image in memory (as the studio hands it
// over) and at every kernel level the processor runs: each gives the bytes the run wrote.
// Then with one line to a block, so that an image of more than kWriteBehindBlocks lines is
// written behind (off a terminal): whole, or cut where the first byte says, it ends as on a
// terminal, where each line is written at once.
void checkLevels(const std::vector<std::string>& options, std::string_view image,
                 const Expected& expected) {
  std::vector<std::string> words = options;
  words.insert(words.end(), {"in", "out"});
  std::FILE* console = std::tmpfile();
  if (console == nullptr) {
    finding("no scratch stream");
  }
  LinePlan plan = loadLinePlan(readRunWords(words, console), console);
  std::fclose(console);
  const std::string written = readFile("out.q0").value_or("");
  for (const VectorLevel level : vectorLevelsUpTo(hostVectorLevel())) {
    plan.vectorLevel = level;
    LineBuffers buffers = allocateLineBuffers(expected.geometry);
    if (runFromMemory(plan, image, expected.geometry, buffers, false).output != written) {
      finding("level " + std::to_string(static_cast<int>(level)) +
              " from memory gave other bytes than the run");
    }
  }
  LineBuffers narrow = allocateLineBuffers(expected.geometry);
  narrow.inputBlocks.resize(kInputSlots * expected.imageBytes /
                            static_cast<std::size_t>(expected.geometry.height));
  const std::size_t cut =
      expected.imageBytes * static_cast<std::uint8_t>(image.empty() ? 0 : image[0]) / 256;
  for (const std::string_view input : {image, image.substr(0, cut)}) {
    const MemoryRun behind = runFromMemory(plan, input, expected.geometry, narrow, false);
    const MemoryRun atOnce = runFromMemory(plan, input, expected.geometry, narrow, true);
    if (behind.output != atOnce.output || behind.console != atOnce.console ||
        behind.end != atOnce.end) {
      finding("a run written behind ended otherwise than on a terminal");
    }
    if (input.size() == image.size() && behind.output != written) {
      finding("a run written behind gave other bytes than the run");
    }
  }
}

// The stream never looks ahead more than it may: the same run on the image cut short ends as an
// abnormal end and keeps the good output that was there, or, where there was none, leaves a
// prefix of the full output; surplus bytes change nothing.
void checkStreaming(const std::vector<std::string>& options, std::string_view image,
                    const Expected& expected) {
  const std::string full = readFile("out.q0").value_or("");
  const std::size_t cut =
      expected.imageBytes * static_cast<std::uint8_t>(image.empty() ? 0 : image[0]) / 256;
  writeFile("in.q0", image.substr(0, cut));
  for (const bool outputThere : {true, false}) {
    if (!outputThere) {
      std::filesystem::remove("out.q0");
    }
    int code = -1;
    const std::string console = runIn(options, code);
    const std::string output = readFile("out.q0").value_or("");
    if (code != 2 || !console.ends_with("\a error: Abnormal end of in.q0\r\n")) {
      finding("a short image did not end as an abnormal end");
    }
    if (outputThere ? output != full
                    : full.compare(0, output.size(), output) != 0 || output.size() > cut) {
      finding(outputThere ? "a short image did not keep the old output"
                          : "a short image did not leave a prefix of the output");
    }
  }
  writeFile("in.q0", std::string(image) + "surplus");
  int code = -1;
  runIn(options, code);
  if (code != 0 || readFile("out.q0").value_or("") != full) {
    finding("surplus bytes after the image changed the run");
  }
  writeFile("in.q0", image);
}

void fuzzOneInput(std::string_view bytes) {
  std::vector<std::string_view> parts = splitParts(bytes, 7);
  parts.resize(7);
  ScratchFolder folder;
  for (std::size_t i = 0; i < kInputFiles.size(); ++i) {
    if (!parts[i + 1].empty() || kInputFiles[i] == "in.q0") {
      writeFile(kInputFiles[i], parts[i + 1]);
    }
  }
  const Expected expected = expectedRun(parts[1], parts[2]);
  const std::vector<std::string> options = optionWords(parts[0]);
  int code = -1;
  const std::string console = runIn(options, code);
  checkCode(code, console, expected);
  checkOutput(code, console, parts, !options.empty(), expected);
  if (code == 0) {
    checkLevels(options, parts[6], expected);
    checkStreaming(options, parts[6], expected);
  }
  for (std::size_t i = 0; i < kInputFiles.size(); ++i) {
    if ((!parts[i + 1].empty() || kInputFiles[i] == "in.q0") &&
        readFile(kInputFiles[i]) != std::string(parts[i + 1])) {
      finding("the run changed " + kInputFiles[i]);
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name != "out.q0" && name != "out.ipr" && name != "out.fal" &&
        std::find(kInputFiles.begin(), kInputFiles.end(), name) == kInputFiles.end()) {
      finding("the run made " + name);
    }
  }
}

}  // namespace
}  // namespace kuv::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kuv::fuzz::searchOnlyTheScratchFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kuv::fuzz::fuzzOneInput(kuv::fuzz::bytesOf(data, size));
  return 0;
}
