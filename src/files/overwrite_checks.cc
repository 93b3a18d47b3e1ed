// The overwrite checks of both programs: names, folders and files compared.
#include "files/overwrite_checks.h"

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

// The input header that writing `output` would destroy or stand in for, as messages show it;
// empty when none.
std::string clashingHeader(const std::string& output, const InputNames& input,
                           const PathRules& rules) {
  const std::string target = danglingLinkTarget(output);
  for (const auto& [extension, found] :
       {std::pair{".fal", &input.headers.fal}, std::pair{".ipr", &input.headers.ipr}}) {
    const std::string built = headerNameOf(input.found, extension, rules);
    const std::string& shown = found->empty() ? built : *found;
    if (isNamedLike(output, headerNameOf(input.completed, extension, rules), rules) ||
        isNamedLike(output, built, rules) || (!found->empty() && isSameFile(output, *found)) ||
        (!target.empty() &&
         (isNamedLike(target, shown, rules) || isNamedLike(target, built, rules)))) {
      return shown;
    }
  }
  return {};
}

}  // namespace

bool isNamedLike(const std::string& left, const std::string& right, const PathRules& rules) {
  if (left == right) {
    return true;
  }
  const std::size_t leftEnd = directoryEnd(left, rules);
  const std::size_t rightEnd = directoryEnd(right, rules);
  return equalIgnoringCase(std::string_view(left).substr(leftEnd),
                           std::string_view(right).substr(rightEnd)) &&
         isSameFolder(left.substr(0, leftEnd), right.substr(0, rightEnd));
}

void refuseOverwritingImage(const std::string& output, const InputNames& input,
                            const PathRules& rules) {
  // Most often the name was found as it was written: one comparison of the folders then.
  if (isNamedLike(output, input.completed, rules) ||
      (input.found != input.completed && isNamedLike(output, input.found, rules)) ||
      isSameFile(output, input.found)) {
    endCantOverwrite(input.found);
  }
  // Judged where it leads: a link to a case twin would make the file later runs read.
  const std::string target = danglingLinkTarget(output);
  if (!target.empty() &&
      (isNamedLike(target, input.completed, rules) || isNamedLike(target, input.found, rules))) {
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
  // A link that leads nowhere yet is judged by the file it would create.
  const std::string target = danglingLinkTarget(outputHeader);
  const std::string& made = target.empty() ? outputHeader : target;
  if (isNamedLike(made, input.completed, rules) || isNamedLike(made, input.found, rules)) {
    return false;
  }
  for (const std::string_view extension : {".fal", ".ipr"}) {
    if (isNamedLike(made, headerNameOf(input.completed, extension, rules), rules) ||
        isNamedLike(made, headerNameOf(input.found, extension, rules), rules)) {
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
