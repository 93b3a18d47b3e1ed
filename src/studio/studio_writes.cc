// The studio's write rules: the output word, the targets and their checks, and the KUV.PRC save.
#include "studio/studio_writes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "driver/procedure_file.h"
#include "files/file_names.h"
#include "files/file_search.h"
#include "files/header_files.h"
#include "files/matrix_files.h"
#include "files/output_file.h"
#include "files/overwrite_checks.h"
#include "files/path_rules.h"
#include "files/table_files.h"
#include "host/file_identity.h"
#include "host/folder_lock.h"
#include "host/memory_streams.h"
#include "run_end.h"
#include "studio/studio_refusal.h"

namespace kuv::studio {
namespace {

[[noreturn]] void refuse(int status, const std::string& message) {
  throw StudioRefusal{status, message};
}

bool isControl(char byte) {
  const auto code = static_cast<unsigned char>(byte);
  return code < 0x20 || code == 0x7F;
}

std::string sizeText(ImageGeometry geometry) {
  return std::to_string(geometry.width) + " X " + std::to_string(geometry.height);
}

// Asked of the host: std::filesystem reads a name in another code page than kuv's on Windows.
std::optional<std::uint64_t> sizeOf(const std::string& file) {
  const std::optional<FileVersion> version = fileVersionOf(file);
  return version ? std::optional(version->size) : std::nullopt;
}

std::string bytesText(const std::string& file) {
  const std::optional<std::uint64_t> size = sizeOf(file);
  return size ? "a file of " + std::to_string(*size) + " bytes" : std::string("a file");
}

// The size an image's own headers give; none without a header, or with one kuv refuses.
std::optional<ImageGeometry> ownGeometry(const std::string& image) {
  const ImageHeaders headers = findImageHeaders(image, kHostRules);
  if (headers.fal.empty() && headers.ipr.empty()) {
    return std::nullopt;
  }
  try {
    CapturedOutput console;
    return resolveImageGeometry(headers, console.file(), kHostRules);
  } catch (const RunEnd&) {
    return std::nullopt;
  }
}

bool holdsPictureSized(const std::string& image, ImageGeometry picture) {
  const std::optional<ImageGeometry> own = ownGeometry(image);
  const std::optional<std::uint64_t> size = sizeOf(image);
  return own && own->width == picture.width && own->height == picture.height && size &&
         *size == std::uint64_t(picture.width) * std::uint64_t(picture.height) * 3;
}

std::string imageDescription(const std::string& image, ImageGeometry picture) {
  const std::optional<ImageGeometry> own = ownGeometry(image);
  return bytesText(image) +
         (own ? ", whose header gives " + sizeText(*own) : ", with no header that gives its size") +
         "; the picture is " + sizeText(picture);
}

// Why kuv reads a file of this name, or "" when it reads none such.
std::string readRole(const std::string& name, bool image) {
  const std::string extension = splitFileName(name, kHostRules).extension;
  const auto is = [&](std::string_view other) { return equalIgnoringCase(extension, other); };
  if (equalIgnoringCase(name, kProcedureFile.fileName) ||
      equalIgnoringCase(name, kLibraryFileName)) {
    return "a file kuv reads for every run";
  }
  if (is(kTableExtension) || is(kMatrixExtension) || is(kOperatorExtension)) {
    return "named like a support file kuv reads";
  }
  if (image && (is(".fal") || is(".ipr"))) {
    return "named like a header kuv reads";
  }
  return "";
}

// Why `target` may never be written whatever its name, or "" when it may.
std::string unwritableWhy(const std::string& target, const std::vector<std::string>& readFiles) {
  std::string why;
  if (isSameFileAsAny(target, readFiles)) {
    why = "a support file kuv reads";
  }
  if (why.empty() && !danglingLinkTarget(target).empty()) {
    why = "a link";
  }
  if (why.empty()) {
    switch (fileKindOf(target)) {
      case FileKind::kFolder:
        why = "a folder";
        break;
      case FileKind::kOtherFile:
        why = isRegularFile(target) ? "a link" : "not a regular file";
        break;
      default:
        break;
    }
  }
  return why;
}

void refuseNever(const std::string& target, const std::vector<std::string>& readFiles, bool image) {
  std::string why = readRole(target, image);
  if (why.empty()) {
    why = unwritableWhy(target, readFiles);
  }
  if (!why.empty()) {
    refuse(422, "the studio does not write " + target + ": " + why);
  }
}

// The bytes of `file`; none when it can't be read whole.
std::optional<std::string> bytesOf(const std::string& file) {
  const FileHandle source = openForReading(file);
  std::string bytes;
  char block[4096];
  std::size_t count = 0;
  while (source && (count = std::fread(block, 1, sizeof block, source.get())) > 0) {
    bytes.append(block, count);
  }
  if (!source || std::ferror(source.get()) != 0) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

std::string checkedOutputWord(const std::string& word) {
  if (word.empty() || word[0] == '-' || word[0] == '.' || word.find('/') != std::string::npos ||
      std::any_of(word.begin(), word.end(), isControl)) {
    refuse(422,
           "the output is a name in the studio's folder: without / or control characters, not "
           "beginning with - or .");
  }
  return word;
}

OutputFolder outputFolder(const std::string& word, const std::string& readFolder) {
  const std::string folder = checkedOutputWord(word) + "/";
  // A folder of such a name would stand where kuv looks for the file.
  if (const std::string why = readRole(word, true); !why.empty()) {
    refuse(422, "the studio does not make " + word + ": " + why);
  }
  // Asked of the host, which names the folder exactly as kuv does.
  if (isSymbolicLink(word)) {
    refuse(422, "the studio does not write into " + word + ": a link");
  }
  if (isFoundFile(word)) {
    refuse(422, "the studio writes the pictures into a folder: " + word + " is not one");
  }
  if (isSameFolder(folder, readFolder)) {
    refuse(422, "the pictures are read from " + folder + ": their outputs go into another folder");
  }
  const bool made = !isFolder(word) && createFolder(word);
  if (!isFolder(word)) {
    refuse(409, "Can't make " + word);
  }
  return {folder, made};
}

std::vector<std::string> applyTargets(const std::string& output, const StudioPicture& picture) {
  const std::string image = buildFileName(output, ".q0", false, kHostRules);
  std::vector<std::string> targets = {image};
  const InputNames input{buildFileName(picture.word, ".q0", false, kHostRules), picture.name,
                         findImageHeaders(picture.name, kHostRules)};
  for (const auto& [kind, found] :
       {std::pair{".fal", &input.headers.fal}, {".ipr", &input.headers.ipr}}) {
    const std::string header = headerNameOf(image, kind, kHostRules);
    if (!found->empty() && mayWriteHeaderCopy(header, input, image, kHostRules)) {
      targets.push_back(header);
    }
  }
  return targets;
}

std::vector<Replacement> replacementsOf(const std::vector<std::string>& targets,
                                        const StudioPicture& picture,
                                        const std::vector<std::string>& readFiles) {
  std::vector<Replacement> replacements;
  for (std::size_t at = 0; at < targets.size(); ++at) {
    refuseNever(targets[at], readFiles, at == 0);
  }
  const bool imageFits = holdsPictureSized(targets[0], picture.geometry);
  if (isFoundFile(targets[0]) && !imageFits) {
    replacements.push_back({targets[0], imageDescription(targets[0], picture.geometry)});
  }
  for (std::size_t at = 1; at < targets.size(); ++at) {
    if (isFoundFile(targets[at]) && !imageFits) {
      replacements.push_back({targets[at], bytesText(targets[at]) +
                                               ", beside no image of the picture's size (" +
                                               sizeText(picture.geometry) + ")"});
    }
  }
  return replacements;
}

TableTarget tableTarget(const std::string& name, const std::string& text,
                        const std::vector<std::string>& readFiles) {
  const std::string file =
      buildFileName(checkedOutputWord(name), kTableExtension, false, kHostRules);
  if (!equalIgnoringCase(splitFileName(file, kHostRules).extension, kTableExtension)) {
    refuse(422, "the studio saves a curve as a " + std::string(kTableExtension) + " file: " + file +
                    " has another extension");
  }
  const std::string why = isSameFileAsAny(file, readFiles) ? "a file kuv reads for the picture"
                                                           : unwritableWhy(file, {});
  if (!why.empty()) {
    refuse(422, "the studio does not write " + file + ": " + why);
  }
  TableTarget target{file, std::nullopt};
  if (isFoundFile(file) && bytesOf(file) != text) {
    target.replacement = Replacement{file, bytesText(file) + " that holds another table"};
  }
  return target;
}

ProcedureTarget procedureTarget(const std::string& inUse) {
  const bool here = !inUse.empty() && isSameFolder(splitFileName(inUse, kHostRules).directory, "");
  const std::string file = here ? inUse : kProcedureFile.fileName;
  if (!danglingLinkTarget(file).empty() ||
      (fileKindOf(file) == FileKind::kOtherFile && isRegularFile(file))) {
    refuse(409, "the studio does not write " + file + ": a link");
  }
  if (isFoundFile(file) && !isRegularFile(file)) {
    refuse(409, "Can't open " + file);
  }
  return {file, here || inUse.empty() ? std::nullopt : std::optional(inUse)};
}

void editUnderLock(const std::string& file, const std::string& from,
                   const std::function<std::string(const std::string&)>& edit) {
  const FolderLock lock("");
  if (!lock.held()) {
    refuse(409, "Can't write " + file);
  }
  std::string old;
  if (!from.empty() && isFoundFile(from)) {
    const std::optional<std::string> bytes = bytesOf(from);
    if (!bytes) {
      refuse(409, "Can't open " + from);
    }
    old = *bytes;
  }
  const std::string bytes = edit(old);
  try {
    OutputFile output(file, Leftover::kNothing);
    if (output.file() == nullptr) {
      output.failWrite();
    }
    output.write(bytes.data(), bytes.size());
    if (!output.close() || !output.commit()) {
      output.failWrite();
    }
  } catch (const RunEnd&) {
    refuse(409, "Can't write " + file);
  }
}

}  // namespace kuv::studio
