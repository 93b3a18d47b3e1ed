// Spawning a built binary with a clean environment and capturing its console.
#include "cli_support.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <random>

#include "host/child_process.h"
#include "test_support.h"
#include "version.h"

namespace kuv {
namespace {

// Names compared as the host compares them, each kept as last spelled.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& changes,
                                           ChildText text) {
  // Later writes to a key replace earlier ones, so the order matters: the inherited entries first,
  // then the removal of KUVPATH, then the caller's changes.
  std::map<std::string, std::string> entries;
  for (const std::string& entry : currentEnvironment(text)) {
    // From the second byte: Windows keeps hidden entries such as "=C:=C:\" too.
    std::size_t equals = entry.find('=', 1);
    if (equals != std::string::npos) {
      entries[environmentKey(entry.substr(0, equals))] = entry;
    }
  }
  // Removed before the changes are applied, so an inherited KUVPATH can't reach the child while
  // one that the caller passes does.
  entries.erase(environmentKey("KUVPATH"));
  for (const std::string& change : changes) {
    std::size_t equals = change.find('=');
    std::string key = environmentKey(change.substr(0, equals));
    // "PATH=" has its "=" at 4 and a size of 5, so PATH is removed. A change without "=" removes
    // too, because substr with npos takes the whole word as the key.
    if (equals == std::string::npos || equals + 1 == change.size()) {
      entries.erase(key);
    } else {
      entries[key] = change;
    }
  }
  std::vector<std::string> merged;
  for (const auto& entry : entries) {
    merged.push_back(entry.second);
  }
  return merged;
}

}  // namespace

CliResult runCommand(const std::vector<std::string>& command,
                     const std::vector<std::string>& environment) {
  ChildRun run = runChild(command, mergedEnvironment(environment, ChildText::kHostBytes));
  return CliResult{run.exitCode, std::move(run.output), std::move(run.errors)};
}

CliResult runKuvUtf8(const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment) {
  std::vector<std::string> command{kuvBinary()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  // The environment and the command must be in the same encoding, so kUtf8 goes to both calls.
  ChildRun run =
      runChild(command, mergedEnvironment(environment, ChildText::kUtf8), ChildText::kUtf8);
  return CliResult{run.exitCode, std::move(run.output), std::move(run.errors)};
}

CliResult runKuvCommand(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment) {
  std::vector<std::string> command{kuvBinary()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return runCommand(command, environment);
}

const std::string kListSeparator = kWindowsHost ? ";" : ":";
const std::string kFolderSeparator = kWindowsHost ? "\\" : "/";

const std::string kBanner =
    "KUV colour correction filter, version " + std::string(kVersion) + "\r\n";

std::string runConsole(const std::string& in, const std::string& out, int height,
                       const std::string& before) {
  std::string text = kBanner + before + in + " => " + out + "\r\n";
  // An int takes at most 11 characters, the fixed text 14 and the terminator 1, so 26 of the 32
  // bytes are enough.
  char progress[32];
  // height, then height - 2 down to 0; a single line shows only 1.
  for (int left = height; left >= 0; left -= (left == height ? 2 : 1)) {
    // Height 5 gives 5, 3, 2, 1, 0 and height 2 gives 2, 0.
    std::snprintf(progress, sizeof progress, "%4d line(s) left\r", left);
    text += progress;
    if (height == 1) {
      break;
    }
  }
  // The leading CR LF closes the progress line, which so far ends in a bare CR.
  return text + "\r\ndone ...\r\n";
}

std::string randomImage(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  // Three bytes a pixel, multiplied as size_t so that a large image does not overflow int.
  std::string image(
      std::size_t{3} * static_cast<std::size_t>(width) * static_cast<std::size_t>(height), '\0');
  for (char& byte : image) {
    // The standard fixes the sequence of mt19937, so taking its low byte directly gives the same
    // image for a seed on every host.
    byte = static_cast<char>(random() & 0xFF);
  }
  return image;
}

std::string kuvBinary() {
  return KUV_BINARY;
}

}  // namespace kuv
