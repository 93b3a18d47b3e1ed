// Writes the bash completion of kuv: the option words, found by asking kuv's own option parser
// which words it takes, then the completion functions of tools/completion/kuv.bash.
// Usage: completion_options FUNCTIONS_SCRIPT OUTPUT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/option_parser.h"
#include "files/path_rules.h"
#include "run_end.h"

namespace kuv {
namespace {

enum class Verdict { kTaken, kMisuse, kUnknown };

struct Probe {
  Verdict verdict = Verdict::kTaken;
  std::string misuseText;  // what follows "-" in the misuse message
  bool endsWithHelp = false;
};

// The start of a message, without its line end.
std::string messageStart(std::string_view text) {
  std::string line = errorLine(text);
  return line.substr(0, line.size() - 2);
}

Probe probe(const std::string& word, std::FILE* console) {
  static const std::string kMisuse = messageStart("Misuse of option -");
  static const std::string kUnknown = messageStart("Unknown option ");
  RunSettings settings;
  ArgumentList arguments;
  Probe result;
  try {
    parseOption(word, settings, arguments, console, kHostRules);
  } catch (const RunEnd& end) {
    if (end.message.starts_with(kUnknown)) {
      result.verdict = Verdict::kUnknown;
    } else if (end.message.starts_with(kMisuse)) {
      result.verdict = Verdict::kMisuse;
      result.misuseText = end.message.substr(kMisuse.size());
      result.misuseText.resize(result.misuseText.size() - 2);  // CR LF
    }
    result.endsWithHelp = result.verdict == Verdict::kTaken && end.help != HelpScreen::kNone;
  }
  return result;
}

// Values of each kind an option may take: none, a number, a name.
constexpr std::string_view kSampleValues[] = {"", "2", "x"};

bool takesSomeValue(const std::string& word, std::FILE* console) {
  for (std::string_view value : kSampleValues) {
    if (probe(word + std::string(value), console).verdict == Verdict::kTaken) {
      return true;
    }
  }
  return false;
}

// A word the user ends with a blank: taken alone, and refusing a value or ending the run with
// a help screen.
bool standsAlone(const std::string& word, std::FILE* console) {
  const Probe alone = probe(word, console);
  return alone.verdict == Verdict::kTaken &&
         (alone.endsWithHelp || probe(word + "2", console).verdict != Verdict::kTaken);
}

struct OptionWords {
  std::vector<std::string> all;
  std::vector<std::string> alone;
};

// Every letter the parser knows with a value it takes, and every second letter that it reads as
// a selector (a bad value after it is refused under both letters) with a value it takes.
OptionWords optionWords(std::FILE* console) {
  OptionWords words;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const std::string option{'-', letter};
    if (probe(option, console).verdict == Verdict::kUnknown) {
      continue;
    }
    if (takesSomeValue(option, console)) {
      words.all.push_back(option);
      if (standsAlone(option, console)) {
        words.alone.push_back(option);
      }
    }
    for (char selector = 'a'; selector <= 'z'; ++selector) {
      const std::string form = option + selector;
      const Probe bad = probe(form + "x", console);
      if (bad.verdict == Verdict::kMisuse && bad.misuseText == form.substr(1) &&
          takesSomeValue(form, console)) {
        words.all.push_back(form);
      }
    }
  }
  return words;
}

std::string bashArray(std::string_view name, const std::vector<std::string>& words) {
  std::string line(name);
  line += "=(";
  for (const std::string& word : words) {
    line += word == words.front() ? "" : " ";
    line += word;
  }
  return line + ")\n";
}

}  // namespace
}  // namespace kuv

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: completion_options FUNCTIONS_SCRIPT OUTPUT\n";
    return 1;
  }
  std::FILE* console = std::tmpfile();  // a -p probe may list the procedures it finds
  std::ifstream functions(argv[1], std::ios::binary);
  if (console == nullptr || !functions) {
    std::cerr << "completion_options: can't read " << argv[1] << "\n";
    return 1;
  }
  const kuv::OptionWords words = kuv::optionWords(console);
  std::fclose(console);
  std::ostringstream script;
  script << "# Made by the build: the option words are those kuv's option parser takes.\n"
         << kuv::bashArray("_kuv_options", words.all)
         << "# The options that take no value: a blank follows them.\n"
         << kuv::bashArray("_kuv_alone", words.alone) << "\n"
         << functions.rdbuf();
  std::ofstream output(argv[2], std::ios::binary);
  output << script.str();
  output.close();
  if (!output) {
    std::cerr << "completion_options: can't write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
