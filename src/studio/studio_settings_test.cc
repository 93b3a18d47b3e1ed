// The page's settings into kuv's words and back, and those words as kuv's parser reads them.
#include "studio/studio_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/run_driver.h"
#include "host/memory_streams.h"
#include "studio/studio_answers.h"
#include "studio/studio_refusal.h"
#include "studio/studio_requests.h"
#include "test_support.h"

namespace kuv::studio {
namespace {

// The parameter type turns the nested brace lists of the tests into JSON objects.
StudioSettings settingsFrom(const nlohmann::json& object) {
  return decodeSettings(object);
}

TEST(StudioSettingsTest, WordsComeInTheOneOrder) {
  // The keys are given from last to first, so words that merely followed the order of this list
  // would fail.
  const StudioSettings settings = settingsFrom({
      {"f", true},
      {"z", 5},
      {"w", true},
      {"o", "laplace"},
      {"n", "vivid"},
      {"m", "sepia"},
      {"u", "pastel"},
      {"t", "warm"},
      {"ch", "30"},
      {"q", {{"v", "8"}, {"rgb", "16"}}},
      {"g", {{"s", "0.5"}, {"r", "2.2"}}},
      {"b", {{"h", "90"}, {"g", "-4"}}},
      {"a", {{"b", "0.9"}, {"rgb", "1.1"}}},
      {"procedure", "SEPIA"},
  });
  // The slot decides before the option letter does: -gr2.2 comes before -bg-4 because R precedes
  // G, although b precedes g among the options.
  const std::vector<std::string> expected = {
      "-pSEPIA", "-a1.1",  "-q16",     "-gr2.2",  "-bg-4",   "-ab0.9",    "-bh90", "-gs0.5", "-qv8",
      "-ch30",   "-twarm", "-upastel", "-msepia", "-nvivid", "-olaplace", "-w",    "-z5",    "-f"};
  EXPECT_EQ(wordTexts(wordsOf(settings)), expected);
  const std::vector<std::string> groups = {"procedure", "rgb", "rgb", "r", "g", "b", "h", "s", "v",
                                           "h",         "t",   "u",   "m", "n", "o", "o", "z", "f"};
  std::vector<std::string> seen;
  for (const StudioWord& word : wordsOf(settings)) {
    seen.push_back(word.group);
  }
  EXPECT_EQ(seen, groups);
}

// What the page means by its settings, worked out without kuv's parser: the run settings kuv
// must read from the words shown. Values here are plain decimals.
RunSettings meantBy(const StudioSettings& settings) {
  RunSettings run;
  auto fill = [](const ChannelTexts& texts, auto& values, auto convert) {
    for (std::size_t slot = 0; slot < kChannelSlots; ++slot) {
      if (texts[slot].empty()) {
        continue;
      }
      const std::size_t from = slot == 0 ? 1 : slot;
      const std::size_t to = slot == 0 ? 3 : slot;
      for (std::size_t channel = from; channel <= to; ++channel) {
        values[channel] = convert(texts[slot], channel);
      }
    }
  };
  const auto real = [](const std::string& text, std::size_t) { return std::stod(text); };
  fill(settings.slope, run.corrections.slope, real);
  fill(settings.bias, run.corrections.bias, [](const std::string& text, std::size_t channel) {
    return channel == 4 ? std::stod(text) * (256.0 / 360.0) : std::stod(text);
  });
  fill(settings.gamma, run.corrections.gamma, real);
  fill(settings.levels, run.corrections.levels, [](const std::string& text, std::size_t) {
    return static_cast<std::int16_t>(std::stoi(text));
  });
  if (!settings.hueOrigin.empty()) {
    run.corrections.hueOriginReal = std::stod(settings.hueOrigin) * (256.0 / 360.0);
  }
  auto file = [](const std::string& name, const char* extension) {
    return name.empty() || name.find('.') != std::string::npos ? name : name + extension;
  };
  run.rgbTableFile = file(settings.rgbTable, ".tbl");
  run.hsvTableFile = file(settings.hsvTable, ".tbl");
  run.rgbMatrixFile = file(settings.rgbMatrix, ".mtx");
  run.hsvMatrixFile = file(settings.hsvMatrix, ".mtx");
  run.operatorFile = file(settings.valueOperator, ".opr");
  run.absoluteOperator = settings.absoluteOperator;
  run.rankSelect = !settings.rank.empty();
  run.rank = static_cast<std::int16_t>(run.rankSelect ? std::stoi(settings.rank) : 0);
  run.preSmooth = settings.preSmooth;
  return run;
}

TEST(StudioSettingsTest, KuvReadsTheShownWordsAsThePageMeantThem) {
  // Starts with no settings at all, then mixes shared and single channel values, negative numbers,
  // hue degrees, file names with and without an extension, and the flags.
  const nlohmann::json cases[] = {
      nlohmann::json::object(),
      {{"a", {{"rgb", "1.5"}, {"r", "0.5"}}}},
      {{"a", {{"rgb", "-1"}}}, {"b", {{"rgb", "255"}}}},
      {{"b", {{"h", "90"}, {"s", "-20"}}}, {"ch", "-45"}, {"a", {{"h", "2"}}}},
      {{"g", {{"rgb", "2.2"}, {"b", "0.45"}, {"v", "1.1"}}}},
      {{"q", {{"rgb", "4"}, {"g", "256"}, {"h", "6"}, {"s", "2"}}}},
      {{"t", "warm"}, {"u", "looks/pastel.dat"}, {"m", "sepia"}, {"n", "vivid"}},
      {{"o", "laplace"}, {"w", true}, {"f", true}},
      {{"z", 9}, {"f", true}, {"a", {{"v", "1.2"}}}},
  };
  for (const nlohmann::json& object : cases) {
    SCOPED_TRACE(object.dump());
    const StudioSettings settings = settingsFrom(object);
    std::vector<std::string> words = wordTexts(wordsOf(settings));
    // Read back before the picture names are added, because settingsOfWords refuses a word without
    // a dash.
    EXPECT_EQ(settingsOfWords(words), settings);
    words.insert(words.end(), {"in", "out"});
    CapturedOutput console;
    const RunSettings read = readRunWords(words, console.file());
    const RunSettings meant = meantBy(settings);
    // The numbers are compared without a tolerance, so the conversions in meantBy have to give
    // exactly the values that kuv's parser gives.
    EXPECT_EQ(read.corrections.slope, meant.corrections.slope);
    EXPECT_EQ(read.corrections.bias, meant.corrections.bias);
    EXPECT_EQ(read.corrections.gamma, meant.corrections.gamma);
    EXPECT_EQ(read.corrections.levels, meant.corrections.levels);
    EXPECT_EQ(read.corrections.hueOriginReal, meant.corrections.hueOriginReal);
    EXPECT_EQ(std::vector({read.rgbTableFile, read.hsvTableFile, read.rgbMatrixFile,
                           read.hsvMatrixFile, read.operatorFile}),
              std::vector({meant.rgbTableFile, meant.hsvTableFile, meant.rgbMatrixFile,
                           meant.hsvMatrixFile, meant.operatorFile}));
    EXPECT_EQ(read.absoluteOperator, meant.absoluteOperator);
    EXPECT_EQ(read.rankSelect, meant.rankSelect);
    // When no rank is selected, the stored number is left out of the comparison and 0 stands in
    // for it, which is what meantBy gives then.
    EXPECT_EQ(read.rankSelect ? read.rank : 0, meant.rank);
    EXPECT_EQ(read.preSmooth, meant.preSmooth);
    EXPECT_EQ(read.inputName, "in.q0");
    EXPECT_EQ(read.outputName, "out.q0");
  }
}

TEST(StudioSettingsTest, EncodedSettingsDecodeToThemselves) {
  const StudioSettings settings = settingsFrom(
      {{"procedure", "X"}, {"g", {{"v", "2"}}}, {"ch", "3"}, {"o", "y"}, {"z", -4}, {"w", true}});
  // Decoding keeps texts as typed without judging them, so "X" and "y" need not name real files
  // here.
  EXPECT_EQ(decodeSettings(encodeSettings(settings)), settings);
  EXPECT_EQ(decodeSettings(encodeSettings(StudioSettings{})), StudioSettings{});
}

TEST(StudioSettingsTest, MalformedSettingsAreRefused) {
  const nlohmann::json cases[] = {
      nlohmann::json::array(),
      "text",
      {{"x", ""}},
      {{"a", "1"}},
      {{"a", {{"x", "1"}}}},
      {{"g", {{"h", "2"}}}},
      {{"a", {{"r", 1}}}},
      {{"t", nullptr}},
      {{"w", "yes"}},
      {{"z", 5.5}},
      {{"z", true}},
      {{"procedure", std::string("A\0B", 3)}},
  };
  for (const nlohmann::json& object : cases) {
    SCOPED_TRACE(object.dump());
    try {
      decodeSettings(object);
      ADD_FAILURE() << "decoded";
    } catch (const StudioRefusal& refusal) {
      EXPECT_EQ(refusal.status, 400);
      EXPECT_FALSE(refusal.message.empty());
    }
  }
}

TEST(StudioSettingsTest, OnlyWordsOfThePagesFormReadBack) {
  const std::vector<std::vector<std::string>> refused = {
      {"in"},  {"-a1", "-a2"}, {"-ar1", "-aR2"}, {"-gh2"}, {"-x"}, {"-z"},
      {"-w1"}, {"-c30"},       {"-p"},           {"-ar"},  {"-e"},
  };
  for (const std::vector<std::string>& words : refused) {
    EXPECT_FALSE(settingsOfWords(words)) << words[0];
  }
  const std::optional<StudioSettings> read = settingsOfWords({"-F", "-AR2", "-CH10", "-z-3"});
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, settingsFrom({{"f", true}, {"a", {{"r", "2"}}}, {"ch", "10"}, {"z", -3}}));
}

TEST(StudioSettingsTest, CommandLineQuotesWhatTheShellWouldChange) {
  EXPECT_EQ(commandLineOf({"-pSEPIA", "-gv1.1", "chart", "out"}), "kuv -pSEPIA -gv1.1 chart out");
  // A space, a dollar sign, a quote and an empty word each need quoting.
  EXPECT_EQ(commandLineOf({"-tmy looks/warm", "-o$x", "it's", ""}),
            "kuv '-tmy looks/warm' '-o$x' 'it'\\''s' ''");
}

}  // namespace
}  // namespace kuv::studio
