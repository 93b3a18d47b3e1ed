// The command words and the environment on Windows, taken in UTF-16 as the host keeps them:
// the narrow ones that the C runtime makes would bring best-fit look-alikes ("l" for "ł").
#include <windows.h>

#include "host/command_line.h"
#include "host/wide_names.h"

namespace kuv {

std::vector<std::string> commandWords(int /*argc*/, char** /*argv*/) {
  const std::vector<std::wstring> wide = commandLineWords(GetCommandLineW());
  std::vector<std::string> words;
  for (std::size_t word = 1; word < wide.size(); ++word) {
    words.push_back(ansiText(wide[word]));
  }
  return words;
}

std::optional<std::string> environmentVariable(const std::string& name) {
  const std::optional<std::wstring> wideName = wideText(name);
  if (!wideName || wideName->empty()) {
    return std::nullopt;
  }
  // First the size it needs, with the final NUL (0: not set, or empty); then the value, whose
  // length comes back without the NUL, unless it grew in between.
  std::wstring value;
  DWORD size = GetEnvironmentVariableW(wideName->c_str(), nullptr, 0);
  while (size > value.size()) {
    value.resize(size);
    size =
        GetEnvironmentVariableW(wideName->c_str(), value.data(), static_cast<DWORD>(value.size()));
  }
  if (size == 0) {
    return std::nullopt;
  }
  value.resize(size);
  return ansiText(value);
}

}  // namespace kuv
