// The record of everything the command line decides, and the words still to read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "colour/channel_tables.h"

namespace kuv {

struct RunSettings {
  ChannelCorrections corrections;  // slope, bias, gamma, levels, hueOriginReal
  std::int16_t hueOrigin = 0;      // hueOriginReal rounded, low 16 bits
  std::int16_t rank = 0;           // 1..9, read only when rankSelect is on
  std::string inputName;           // completed with ".q0"
  std::string outputName;
  std::string rgbMatrixFile;  // empty: none
  std::string hsvMatrixFile;
  std::string rgbTableFile;
  std::string hsvTableFile;
  std::string operatorFile;
  bool useRgbMatrix = false;
  bool useHsvMatrix = false;
  bool hsvChannelGiven = false;  // -a, -b, -g or -q named H, S or V
  bool useOperator = false;
  bool absoluteOperator = false;
  bool preSmooth = false;
  bool rankSelect = false;
};

// Whether the pixels go through H, S and V and back. Nothing that sets one of
// these is ever undone, so an -ah1 after -ah2 still goes through them.
inline bool needsHsv(const RunSettings& settings) {
  return settings.hsvChannelGiven || settings.useHsvMatrix || settings.useOperator ||
         settings.rankSelect || settings.preSmooth || !settings.hsvTableFile.empty();
}

constexpr std::size_t kArgumentSlots = 40;

// Slot k (1..40) is words[k - 1]. wordCount may exceed 40: words past the
// 40th are counted but not stored, and the word loop then stops the run.
// Command-line words are stored cut to the host's lengths.commandWord (files/path_rules.h).
struct ArgumentList {
  std::array<std::string, kArgumentSlots> words;
  std::size_t wordCount = 0;
  std::size_t nextWord = 1;  // 1-based
};

}  // namespace kuv
