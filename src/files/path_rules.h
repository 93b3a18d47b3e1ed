// The rules a host applies to names, search lists and text lines: the DOS ones, or this host's.
#pragma once

#include <cstddef>
#include <string_view>

#include "host/host_kind.h"

namespace kuv {

// Which bytes begin a double-byte character, whose second byte is then never a separator.
enum class LeadByteSet { kNone, kShiftJis, kHostCodePage };

// Lengths of the parts of a name, in bytes.
struct NameLengths {
  std::size_t directory;
  std::size_t baseName;
  std::size_t extension;    // the "." included
  std::size_t builtName;    // a name given a default or replaced extension
  std::size_t heldName;     // a path found, a library header line
  std::size_t optionValue;  // a file name given in an option
  std::size_t environment;  // a variable's value
  std::size_t commandWord;
};

inline constexpr NameLengths kDosLengths{.directory = 67,
                                         .baseName = 8,
                                         .extension = 4,
                                         .builtName = 79,
                                         .heldName = 80,
                                         .optionValue = 38,
                                         .environment = 255,
                                         .commandWord = 40};
constexpr std::size_t kHostNameLength = 4095;
inline constexpr NameLengths kHostLengths{kHostNameLength, kHostNameLength, kHostNameLength,
                                          kHostNameLength, kHostNameLength, kHostNameLength,
                                          kHostNameLength, kHostNameLength};

// Every function that decides about a name takes the rules it follows: kHostRules in the
// programs, any of the constants below in tests. `separators` also decide where the last
// component starts when two names are compared as "named like" (files/overwrite_checks.h).
struct PathRules {
  std::string_view separators;  // end a folder or a drive; the first is put after a list entry
  LeadByteSet leadBytes;
  std::string_view optionStart;  // the first bytes that make a command word an option
  char listSeparator;            // between the entries of PATH and KUVPATH
  std::string_view emptyEntry;   // what an empty list entry means
  bool dosVariableNames;         // variable names upper-cased and cut to 31 bytes
  NameLengths lengths;
  // Lookup of a name to read: a component that is missing as written is matched among its
  // folder's entries without regard to ASCII case, and a name not found so is tried by its DOS
  // name (8 + 3, "\" a separator too).
  bool matchesCase;
  bool triesDosNames;
  bool lineFeedEndsLine;  // besides CR (with an LF after it)
};

// The rules of DOS itself, whose file system ignores case and stores 8 + 3 names on its own.
inline constexpr PathRules kDosRules{.separators = "\\:",
                                     .leadBytes = LeadByteSet::kShiftJis,
                                     .optionStart = "-/",
                                     .listSeparator = ';',
                                     .emptyEntry = "\\",
                                     .dosVariableNames = true,
                                     .lengths = kDosLengths,
                                     .matchesCase = false,
                                     .triesDosNames = false,
                                     .lineFeedEndsLine = false};

// A POSIX host: "/" alone separates ("\" and ":" are bytes of a name), no lead bytes (a UTF-8
// name never hides a "/"), lists as in a POSIX PATH, and names written on DOS still found.
inline constexpr PathRules kPosixRules{.separators = "/",
                                       .leadBytes = LeadByteSet::kNone,
                                       .optionStart = "-",
                                       .listSeparator = ':',
                                       .emptyEntry = "./",
                                       .dosVariableNames = false,
                                       .lengths = kHostLengths,
                                       .matchesCase = true,
                                       .triesDosNames = true,
                                       .lineFeedEndsLine = true};

// The DOS rules as a Windows host carries them: "/" a separator too, the lead bytes of the ANSI
// code page, the host's lengths, variable names looked up as the host does (ignoring their
// case), lines ending as on POSIX. Its file system ignores case itself; the 8 + 3 name is still
// tried where the long one is not found.
constexpr PathRules windowsRules() {
  PathRules rules = kDosRules;
  rules.separators = "\\:/";
  rules.leadBytes = LeadByteSet::kHostCodePage;
  rules.dosVariableNames = false;
  rules.lengths = kHostLengths;
  rules.triesDosNames = true;
  rules.lineFeedEndsLine = true;
  return rules;
}
inline constexpr PathRules kWindowsRules = windowsRules();

// The rules of the host this build runs on; chosen here and nowhere else.
inline constexpr const PathRules& kHostRules = kWindowsHost ? kWindowsRules : kPosixRules;

}  // namespace kuv
