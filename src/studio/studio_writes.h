// What Apply and Save may write: names of the studio's own folder (the current one) only,
// never through a link, never a file kuv reads, and another existing file only when it holds
// an image of the picture's size or the person has said it may go.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "studio/studio_picture.h"

namespace kuv::studio {

// The output word of Apply as given, when it names a file of the current folder that may be
// made: throws StudioRefusal 422 for an empty word, one holding "/" or a control character
// (bytes 0-31 and 127), or one beginning with "-" (an option) or "." (a hidden file).
std::string checkedOutputWord(const std::string& word);

// The folder Apply to all writes into: `word` by checkedOutputWord's rules, as "WORD/", made
// when missing. Throws StudioRefusal 422 for the folder the pictures are read from
// (`readFolder`: "" for the current one, else ending in "/"), a link, a name that is no
// folder, and one Apply refuses for its image (KUV.PRC, a .tbl, a .fal ...); 409
// "Can't make " + the word when it can't be made.
struct OutputFolder {
  std::string folder;
  bool made = false;
};
OutputFolder outputFolder(const std::string& word, const std::string& readFolder);

// The files a run of kuv with this output writes for `picture`: the image, then each header
// the picture has that kuv's header copy would write (files/overwrite_checks.h).
std::vector<std::string> applyTargets(const std::string& output, const StudioPicture& picture);

// An existing file that Apply would replace only on the person's word, and what it holds.
struct Replacement {
  std::string file;
  std::string description;
};

// Throws StudioRefusal 422 when a target may never be written: a link, a folder or anything
// but a regular file; KUV.PRC or KUV.GTH (any case); a table, matrix or operator by its
// extension; one of `readFiles` (the support files the search finds); an image named like a
// header. Returns the existing targets that need the person's word: an image that holds no
// image of the picture's size by its own header (its size in bytes included), a header that
// lies beside no such image.
std::vector<Replacement> replacementsOf(const std::vector<std::string>& targets,
                                        const StudioPicture& picture,
                                        const std::vector<std::string>& readFiles);

// The table file a drawn curve is saved as: `name`, refused as checkedOutputWord refuses it,
// completed with ".tbl". Throws StudioRefusal 422 for a name with another extension, and for a
// file that may never be written: a link, a folder, anything but a regular file, one of
// `readFiles` (the files kuv reads for the picture). An existing file whose bytes are not `text`
// is the replacement that needs the person's word.
struct TableTarget {
  std::string file;
  std::optional<Replacement> replacement;
};
TableTarget tableTarget(const std::string& name, const std::string& text,
                        const std::vector<std::string>& readFiles);

// The KUV.PRC that Save edits: the one a run finds in the current folder, else "KUV.PRC" made
// there from the bytes of `inUse` (the file the search finds, "" for none), with
// madeFrom = inUse. Throws StudioRefusal 409 for a KUV.PRC here that is a link or not a
// regular file, with kuv's message when it can't be opened.
struct ProcedureTarget {
  std::string file;
  std::optional<std::string> madeFrom;
};
ProcedureTarget procedureTarget(const std::string& inUse);

// Holding the current folder's lock (so that another studio's save waits and then reads this
// one's result): reads `from` ("" or a missing file: no bytes), and replaces or makes `file`
// with what `edit` makes of them, through kuv's output rule (files/output_file.h). Throws
// StudioRefusal 409 "Can't open " or "Can't write " + the name, the old file kept.
void editUnderLock(const std::string& file, const std::string& from,
                   const std::function<std::string(const std::string&)>& edit);

}  // namespace kuv::studio
