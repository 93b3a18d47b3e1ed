// The overwrite checks of both programs: names, folders and files compared.
#include "files/overwrite_checks.h"

#include <algorithm>
#include <optional>
#include <string_view>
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

// True when `output` is named like a header that a later run looks for beside the image named
// `image`: the name built from it, and where the header is missing, its DOS name too.
bool isNamedLikeHeaderOf(const std::string& output, const std::string& image,
                         std::string_view extension, bool missing, const PathRules& rules) {
  if (isNamedLike(output, headerNameOf(image, extension, rules), rules)) {
    return true;
  }
  const std::optional<std::string> dosName =
      missing ? dosNameOf(image, extension, true, rules) : std::nullopt;
  return dosName && isNamedLike(output, withSlashes(*dosName), rules);
}

// The input header that writing `output` would destroy or stand in for, as messages show it;
// empty when none. `target`: danglingLinkTarget(output).
std::string clashingHeader(const std::string& output, const std::string& target,
                           const InputNames& input, const PathRules& rules) {
  // A later run may name the image by any of its names (Windows: its long and 8.3 names).
  std::vector<std::string> images = otherNamesOf(input.found);
  images.insert(images.begin(), input.found);
  for (const auto& [extension, found] :
       {std::pair{".fal", &input.headers.fal}, std::pair{".ipr", &input.headers.ipr}}) {
    const std::string built = headerNameOf(input.found, extension, rules);
    const std::string& shown = found->empty() ? built : *found;
    const std::string_view kind = extension;  // a structured binding can't be captured in C++20
    const bool missing = found->empty();
    const bool namedLike =
        isNamedLike(output, headerNameOf(input.completed, extension, rules), rules) ||
        std::any_of(images.begin(), images.end(), [&](const std::string& image) {
          return isNamedLikeHeaderOf(output, image, kind, missing, rules);
        });
    if (namedLike || (!found->empty() && isSameFile(output, *found)) ||
        (!target.empty() &&
         (isNamedLike(target, shown, rules) || isNamedLike(target, built, rules)))) {
      return shown;
    }
  }
  return {};
}

// refuseOverwritingImage, where `target` is danglingLinkTarget(output).
void refuseOverwritingImageAt(const std::string& output, const std::string& target,
                              const InputNames& input, const PathRules& rules) {
  // Most often the name was found as it was written: one comparison of the folders then.
  if (isNamedLike(output, input.completed, rules) ||
      (input.found != input.completed && isNamedLike(output, input.found, rules)) ||
      isSameFile(output, input.found)) {
    endCantOverwrite(input.found);
  }
  // Judged where it leads: a link to a case twin would make the file later runs read.
  if (!target.empty() &&
      (isNamedLike(target, input.completed, rules) || isNamedLike(target, input.found, rules))) {
    endCantOverwrite(input.found);
  }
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
  refuseOverwritingImageAt(output, danglingLinkTarget(output), input, rules);
}

void refuseOverwritingInput(const std::string& output, const InputNames& input,
                            const PathRules& rules) {
  const std::string target = danglingLinkTarget(output);
  refuseOverwritingImageAt(output, target, input, rules);
  const std::string header = clashingHeader(output, target, input, rules);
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
  // A link that leads nowhere yet is judged by the file it would create.
  const std::string target = danglingLinkTarget(outputHeader);
  const std::string& made = target.empty() ? outputHeader : target;
  // Most often the image was found under the name as completed: its names are asked once.
  const bool foundAsCompleted = input.found == input.completed;
  if (isNamedLike(made, input.completed, rules) ||
      (!foundAsCompleted && isNamedLike(made, input.found, rules))) {
    return false;
  }
  for (const std::string_view extension : {".fal", ".ipr"}) {
    if (isNamedLike(made, headerNameOf(input.completed, extension, rules), rules) ||
        (!foundAsCompleted &&
         isNamedLike(made, headerNameOf(input.found, extension, rules), rules))) {
      return false;
    }
  }
  const std::string imageMade = writtenFile(outputImage);
  if (!target.empty() && !imageMade.empty() && isSameFolderEntry(target, imageMade)) {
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
