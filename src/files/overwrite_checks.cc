// The overwrite checks of both programs: names, folders and files compared.
#include "files/overwrite_checks.h"

#include <optional>
#include <utility>
#include <vector>

#include "files/file_names.h"
#include "host/file_identity.h"
#include "run_end.h"

namespace kuv {
namespace {

[[noreturn]] void endCantOverwrite(const std::string& name) {
  endRun(ExitCode::kFile, errorLine("Can't overwrite " + name));
}

// The input header that writing `output` would destroy or stand in for, as messages show it;
// empty when none.
std::string clashingHeader(const std::string& output, const InputNames& input,
                           const PathRules& rules) {
  const std::string target = danglingLinkTarget(output);
  for (const auto& [extension, found] :
       {std::pair{".fal", &input.headers.fal}, std::pair{".ipr", &input.headers.ipr}}) {
    const std::string built = headerNameOf(input.found, extension, rules);
    const std::string& shown = found->empty() ? built : *found;
    // Where the header is missing, a later run also looks for it under its DOS name.
    const std::optional<std::string> dosName = dosNameOf(input.found, extension, true, rules);
    if (isNamedLike(output, headerNameOf(input.completed, extension, rules), rules) ||
        isNamedLike(output, built, rules) ||
        (found->empty() && dosName && isNamedLike(output, withSlashes(*dosName), rules)) ||
        (!found->empty() && isSameFile(output, *found)) ||
        (!target.empty() &&
         (isSameFolderEntry(target, shown) || isSameFolderEntry(target, built)))) {
      return shown;
    }
  }
  return {};
}

}  // namespace

bool isNamedLike(const std::string& leftAsGiven, const std::string& rightAsGiven,
                 const PathRules& rules) {
  if (leftAsGiven == rightAsGiven) {
    return true;
  }
  // Judged by the files the host makes of them ("pic.fal." is pic.fal on Windows).
  const std::string left = nameAsMade(leftAsGiven);
  const std::string right = nameAsMade(rightAsGiven);
  const std::size_t leftEnd = directoryEnd(left, rules);
  const std::size_t rightEnd = directoryEnd(right, rules);
  // The host's own comparison too: Windows ignores the case of letters beyond ASCII.
  return (equalIgnoringCase(std::string_view(left).substr(leftEnd),
                            std::string_view(right).substr(rightEnd)) &&
          isSameFolder(left.substr(0, leftEnd), right.substr(0, rightEnd))) ||
         isSameFolderEntry(left, right);
}

void refuseOverwritingImage(const std::string& output, const InputNames& input,
                            const PathRules& rules) {
  // Most often the name was found as it was written: one comparison of the folders then.
  if (isNamedLike(output, input.completed, rules) ||
      (input.found != input.completed && isNamedLike(output, input.found, rules)) ||
      isSameFile(output, input.found)) {
    endCantOverwrite(input.found);
  }
}

void refuseOverwritingInput(const std::string& output, const InputNames& input,
                            const PathRules& rules) {
  refuseOverwritingImage(output, input, rules);
  const std::string header = clashingHeader(output, input, rules);
  if (!header.empty()) {
    endCantOverwrite(header);
  }
}

void refuseOverwritingOutput(const std::string& output, const std::string& other) {
  // Also when links make both names write one new file: "o.ipr" -> "o.q0" would put the
  // header over the image just made.
  const std::string outputTarget = writtenFile(output);
  if (isSameFile(output, other) ||
      (!outputTarget.empty() && isSameFolderEntry(outputTarget, writtenFile(other)))) {
    endCantOverwrite(other);
  }
}

bool mayWriteHeaderCopy(const std::string& outputHeader, const InputNames& input,
                        const std::string& outputImage, const PathRules& rules) {
  if (!danglingLinkTarget(outputHeader).empty() ||
      isNamedLike(outputHeader, input.completed, rules)) {
    return false;
  }
  std::vector<std::string> keptFiles;
  for (const std::string* kept :
       {&input.found, &input.headers.fal, &input.headers.ipr, &outputImage}) {
    if (!kept->empty()) {
      keptFiles.push_back(*kept);
    }
  }
  return !isSameFileAsAny(outputHeader, keptFiles);
}

}  // namespace kuv
