// The whole word loop: option words, file names and procedures from a fuzzed KUV.PRC,
// through runKuv in a scratch folder that also holds a tiny image.
//
// Input: the command line (words are the runs of bytes above 32), then optionally a NUL and
// the bytes of KUV.PRC. Every "/" becomes "_", so no name leaves the folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "driver/run_driver.h"
#include "fuzz_support.h"

namespace kuv::fuzz {
namespace {

const std::string kImage = "\x10\x20\x30\xF0\xE0\xD0";  // 2 x 1 pixels

using Snapshot = std::map<std::string, std::string>;

Snapshot snapshotOfFolder() {
  Snapshot files;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    files[name] = entry.is_regular_file() ? readFile(name).value_or("") : "<not a file>";
  }
  return files;
}

// The names of the last " => " line: the run's input and output, when it got that far.
std::optional<std::pair<std::string, std::string>> runNames(const std::string& console) {
  const std::size_t arrow = console.rfind(" => ");
  if (arrow == std::string::npos) {
    return std::nullopt;
  }
  const std::size_t start = console.rfind('\n', arrow) + 1;  // npos + 1 is 0
  const std::size_t end = console.find("\r\n", arrow);
  if (end == std::string::npos) {
    finding("a \" => \" line without its line end");
  }
  return std::pair{console.substr(start, arrow - start),
                   console.substr(arrow + 4, end - arrow - 4)};
}

void checkEnd(int code, const std::string& console) {
  if (code != 0 && code != 1 && code != 2 && code != 203) {
    finding("exit code " + std::to_string(code));
  }
  if (console.rfind("KUV colour correction filter", 0) != 0) {
    finding("the console does not start with the banner");
  }
  if (code == 0 && !console.ends_with("\r\ndone ...\r\n")) {
    finding("a run ended with 0 without \"done ...\"");
  }
  if (code == 2 && console.find("\a error: ") == std::string::npos) {
    finding("exit code 2 without an error line");
  }
  if (code == 203 && !console.ends_with("\a error: Not enough memory\r\n")) {
    finding("exit code 203 without its message");
  }
}

// The name without its extension: names here hold no "/", so the first "." starts it.
std::string stemOf(const std::string& name) {
  return name.substr(0, name.find('.'));
}

// Nothing but the output image and its headers may change, and never the input.
void checkFiles(int code, const std::string& console, const Snapshot& before) {
  const Snapshot after = snapshotOfFolder();
  const auto names = runNames(console);
  if (!names) {
    if (after != before) {
      finding("files changed by a run that never started its output");
    }
    return;
  }
  const auto& [input, output] = *names;
  if (code == 0 && input == output) {
    finding("the output was the input " + input);
  }
  auto kept = [&](const std::string& name) {
    auto old = before.find(name);
    auto now = after.find(name);
    if (old != before.end() && (now == after.end() || now->second != old->second)) {
      finding("the run changed its input file " + name);
    }
  };
  kept(input);
  kept(stemOf(input) + ".fal");
  kept(stemOf(input) + ".ipr");
  const std::set<std::string> written = {output, stemOf(output) + ".fal", stemOf(output) + ".ipr"};
  for (const auto& [name, content] : after) {
    auto old = before.find(name);
    if ((old == before.end() || old->second != content) && !written.contains(name)) {
      finding("the run wrote " + name + ", neither its output nor the output's header");
    }
  }
}

void fuzzOneInput(std::string_view bytes) {
  const std::vector<std::string_view> parts = splitParts(bytes, 2);
  std::vector<std::string> words = wordsOf(withinFolder(parts[0]));
  ScratchFolder folder;
  writeFile("in.q0", kImage);
  writeFile("in.ipr", "2 1\r\n");
  if (parts.size() > 1) {
    writeFile("KUV.PRC", withinFolder(parts[1]));
  }
  const Snapshot before = snapshotOfFolder();
  char* text = nullptr;
  std::size_t length = 0;
  std::FILE* console = open_memstream(&text, &length);
  const int code = runKuv(words, console, HelpEncoding::kShiftJis);
  std::fclose(console);
  const std::string consoleText(text, length);
  std::free(text);
  checkEnd(code, consoleText);
  checkFiles(code, consoleText, before);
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
