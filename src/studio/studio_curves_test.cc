// Drawn curves against the real kuv: a render of drawn curves is what kuv writes once their
// table file is saved, the file reads back as the drawn levels, and the save keeps to the
// studio's write rules.
#include "studio/studio_curves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli_support.h"
#include "files/table_files.h"
#include "host/memory_streams.h"
#include "studio/studio_requests.h"
#include "studio/studio_test_support.h"
#include "test_support.h"

namespace kuv::studio {
namespace {

const char* const kSampleFiles[] = {"KUV.PRC",  "KUV.GTH",    "chart.q0",  "chart.ipr",
                                    "warm.tbl", "pastel.tbl", "sepia.mtx", "laplace.opr"};

class StudioCurvesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kSampleFiles) {
      writeFile(name, sampleData(name));
    }
  }
  ScratchFolder folder_;
  EnvironmentOverride path_{"PATH", std::nullopt};
  EnvironmentOverride kuvPath_{"KUVPATH", std::nullopt};
};

const nlohmann::json kSteepS = {{0, 0}, {64, 16}, {192, 240}, {255, 255}};
const nlohmann::json kClipped = {{0, 0}, {40, 0}, {215, 255}, {255, 255}};
const nlohmann::json kDarker = {{0, 0}, {128, 90}, {255, 255}};

TEST_F(StudioCurvesTest, DrawnCurvesRenderAsKuvRendersTheirSavedTable) {
  struct Case {
    nlohmann::json curves;
    nlohmann::json settings;
  };
  const Case cases[] = {
      {{{"t", {{"name", "straight"}}}}, nlohmann::json::object()},
      {{{"t", {{"name", "steep"}, {"r", kSteepS}, {"g", kSteepS}, {"b", kSteepS}}}},
       nlohmann::json::object()},
      {{{"t", {{"name", "clip"}, {"r", kClipped}, {"b", kDarker}}}},
       {{"a", {{"rgb", "1.2"}}}, {"g", {{"g", "2.2"}}}, {"b", {{"b", "-20"}}}}},
      {{{"u", {{"name", "hsv"}, {"h", {{0, 20}, {255, 235}}}, {"s", kSteepS}, {"v", kDarker}}}},
       {{"g", {{"v", "0.8"}}}, {"t", "warm"}}},
      {{{"t", {{"name", "both"}, {"g", kClipped}}}, {"u", {{"name", "both2"}, {"s", kDarker}}}},
       {{"procedure", "SEPIA"}, {"q", {{"s", "8"}}}}},
  };
  const std::unique_ptr<Studio> studio = openStudio({"chart"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.curves.dump());
    const nlohmann::json request = {
        {"settings", c.settings}, {"view", {{"scale", "full"}}}, {"curves", c.curves}};
    const Rendered drawn = renderPreview(*studio, decodeRenderRequest(request));
    ASSERT_FALSE(drawn.meta.refused) << drawn.meta.refused->text;
    ASSERT_EQ(drawn.meta.drawn.size(), c.curves.size());
    for (const DrawnState& state : drawn.meta.drawn) {
      EXPECT_FALSE(state.saved) << state.file;
    }
    // Saved, each table reads back in kuv's own reader as the levels drawn.
    std::vector<std::string> files;
    std::vector<std::string> words = drawn.meta.words;
    for (const auto& [option, table] : c.curves.items()) {
      const CurveSaveRequest save =
          decodeCurveSaveRequest({{"curves", {{option, table}}}, {"settings", c.settings}});
      const CurveSaved saved = saveCurve(*studio, save);
      ASSERT_TRUE(saved.confirm.empty());
      const std::string name = table["name"];
      EXPECT_EQ(saved.file, name + ".tbl");
      const std::vector<SupportEntry>& tables = studio->support.tables;
      EXPECT_TRUE(std::any_of(tables.begin(), tables.end(),
                              [&](const SupportEntry& entry) { return entry.name == name; }))
          << "not listed: " << name;
      TableLevels read{};
      CapturedOutput console;
      loadTransformTable(saved.file, "RGB", read[0], read[1], read[2], console.file(), kHostRules);
      EXPECT_TRUE(read == levelsOf(save.table.curves));
      const std::string word = "-" + option;
      EXPECT_NE(std::find(words.begin(), words.end(), word + name), words.end()) << word << name;
      files.push_back(saved.file);
    }
    // kuv run with the words shown reads those files and writes exactly the pixels shown, and
    // says what the render said.
    words.insert(words.end(), {"chart", "out"});
    const CliResult run = runKuvCommand(words);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(drawn.after == readFile("out.q0"));
    for (const StudioMessage& message : drawn.meta.messages) {
      EXPECT_NE(run.output.find(message.text + "\r\n"), std::string::npos) << message.text;
    }
    for (const std::string& file : files) {
      EXPECT_NE(run.output.find(" transform table : " + file + "\r\n"), std::string::npos);
    }
    const Rendered again = renderPreview(*studio, decodeRenderRequest(request));
    EXPECT_TRUE(again.after == drawn.after);
    for (const DrawnState& state : again.meta.drawn) {
      EXPECT_TRUE(state.saved) << state.file;
    }
  }
}

TEST_F(StudioCurvesTest, ACurveIsSavedOnlyWhereApplyWouldWriteAndNeverOverAFileKuvReads) {
  ASSERT_TRUE(makeFolder("away"));
  ASSERT_TRUE(makeFolder("folder.tbl"));
  writeFile("away/target.tbl", "outside");
  const bool links = makeSymlink("away/target.tbl", "link.tbl");
  writeFile("pic.tbl", sampleData("chart.q0"));
  writeFile("pic.ipr", sampleData("chart.ipr"));
  const std::unique_ptr<Studio> studio = openStudio({"chart"});
  const std::set<std::string> entries = entriesBelowHere();
  const std::string word =
      "422 the output is a name in the studio's folder: without / or control "
      "characters, not beginning with - or .";
  struct Case {
    const char* name;
    nlohmann::json settings;
    std::string refusal;
  };
  const std::vector<Case> cases = [&] {
    std::vector<Case> all = {
        {"-x", {}, word},
        {".hidden", {}, word},
        {"away/mine", {}, word},
        {"my\x01curve", {}, word},
        {"KUV.PRC",
         {},
         "422 the studio saves a curve as a .tbl file: KUV.PRC has another extension"},
        {"chart.ipr",
         {},
         "422 the studio saves a curve as a .tbl file: chart.ipr has another extension"},
        {"look.dat",
         {},
         "422 the studio saves a curve as a .tbl file: look.dat has another extension"},
        {"folder", {}, "422 the studio does not write folder.tbl: a folder"},
        // The other table of the look: kuv reads it for the picture.
        {"pastel",
         {{"u", "pastel"}},
         "422 the studio does not write pastel.tbl: a file kuv reads for the picture"},
    };
    if (links) {
      all.push_back({"link", {}, "422 the studio does not write link.tbl: a link"});
    }
    return all;
  }();
  for (const Case& c : cases) {
    const nlohmann::json body = {
        {"curves", {{"t", {{"name", c.name}, {"r", kSteepS}}}}},
        {"settings", c.settings.is_null() ? nlohmann::json::object() : c.settings}};
    EXPECT_EQ(refusalOf([&] { saveCurve(*studio, decodeCurveSaveRequest(body)); }), c.refusal)
        << c.name;
    // Not even on the person's word.
    nlohmann::json agreed = body;
    agreed["replace"] = {std::string(c.name) + ".tbl", c.name};
    EXPECT_EQ(refusalOf([&] { saveCurve(*studio, decodeCurveSaveRequest(agreed)); }), c.refusal)
        << c.name;
  }
  // A picture named like a table is the picture all the same.
  const std::unique_ptr<Studio> tablePicture = openStudio({"pic.tbl"});
  EXPECT_EQ(
      refusalOf([&] {
        saveCurve(*tablePicture, decodeCurveSaveRequest({{"curves", {{"t", {{"name", "pic"}}}}}}));
      }),
      "422 the studio does not write pic.tbl: a file kuv reads for the picture");
  EXPECT_EQ(entriesBelowHere(), entries);
  EXPECT_EQ(readFile("away/target.tbl"), "outside");
  EXPECT_TRUE(readFile("pic.tbl") == sampleData("chart.q0"));
}

TEST_F(StudioCurvesTest, AnotherTableIsReplacedOnlyOnThePersonsWord) {
  const std::unique_ptr<Studio> studio = openStudio({"chart"});
  const auto save = [&](const nlohmann::json& replace) {
    nlohmann::json body = {{"curves", {{"t", {{"name", "warm"}, {"g", kDarker}}}}}};
    if (!replace.is_null()) {
      body["replace"] = replace;
    }
    return saveCurve(*studio, decodeCurveSaveRequest(body));
  };
  const CurveSaved asked = save(nullptr);
  ASSERT_EQ(asked.confirm.size(), 1U);
  EXPECT_EQ(asked.confirm[0].file, "warm.tbl");
  EXPECT_EQ(asked.confirm[0].description, "a file of " +
                                              std::to_string(sampleData("warm.tbl").size()) +
                                              " bytes that holds another table");
  EXPECT_EQ(readFile("warm.tbl"), sampleData("warm.tbl"));
  const CurveSaved replaced = save(nlohmann::json{"warm.tbl"});
  EXPECT_TRUE(replaced.confirm.empty());
  EXPECT_EQ(replaced.file, "warm.tbl");
  EXPECT_TRUE(replaced.replaced);
  const std::string written = readFile("warm.tbl");
  EXPECT_EQ(written.substr(0, 11), "KUV_TABLE\r\n");
  // The same table again: nothing to ask, and nothing another.
  const CurveSaved same = save(nullptr);
  EXPECT_TRUE(same.confirm.empty());
  EXPECT_FALSE(same.replaced);
  EXPECT_EQ(readFile("warm.tbl"), written);
}

TEST_F(StudioCurvesTest, DrawnTablesAreDecodedStrictly) {
  const nlohmann::json bodies[] = {
      {{"curves", {{"x", {{"name", "a"}}}}}},
      {{"curves", {{"t", {{"name", "a"}, {"h", kSteepS}}}}}},
      {{"curves", {{"t", {{"r", kSteepS}}}}}},
      {{"curves", {{"t", {{"name", ""}}}}}},
      {{"curves", {{"t", {{"name", 5}}}}}},
      {{"curves", {{"t", {{"name", "a"}, {"r", {{0, 0}}}}}}}},
      {{"curves", {{"t", {{"name", "a"}, {"r", {{0, 0}, {255, 256}}}}}}}},
      {{"curves", {{"t", {{"name", "a"}, {"r", {{0, 0}, {255.5, 255}}}}}}}},
      {{"curves", {{"t", {{"name", "a"}, {"r", {{9, 0}, {3, 255}}}}}}}},
      {{"curves", {{"t", {{"name", "a"}, {"r", {{0, 0, 0}, {255, 255}}}}}}}},
      {{"curves", 5}},
  };
  for (const nlohmann::json& body : bodies) {
    EXPECT_THROW(decodeRenderRequest(body), StudioRefusal) << body.dump();
    EXPECT_THROW(decodeCurveSaveRequest(body), StudioRefusal) << body.dump();
  }
  // A save is of one table.
  EXPECT_THROW(decodeCurveSaveRequest({{"curves", nlohmann::json::object()}}), StudioRefusal);
  EXPECT_THROW(
      decodeCurveSaveRequest({{"curves", {{"t", {{"name", "a"}}}, {"u", {{"name", "b"}}}}}}),
      StudioRefusal);
}

}  // namespace
}  // namespace kuv::studio
