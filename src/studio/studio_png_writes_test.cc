// Export PNG and Apply to a .png: the PNG decodes to the bytes kuv writes for the command line.
#include "studio/studio_png_writes.h"

#include <gtest/gtest.h>

#include "cli_support.h"
#include "q0png/png_bridge.h"
#include "studio/studio_answers.h"
#include "studio/studio_engine.h"
#include "studio/studio_refusal.h"
#include "studio/studio_requests.h"
#include "test_support.h"

namespace kuv::studio {
namespace {

std::string decoded(const std::string& png) {
  const DecodedPng read = decodePng(png, kLargestPicturePixels);
  return {read.rgb.begin(), read.rgb.end()};
}

TEST(StudioPngWritesTest, ThePngHoldsKuvsBytes) {
  const ScratchFolder folder;
  const EnvironmentOverride path("PATH", std::nullopt);
  const EnvironmentOverride kuvPath("KUVPATH", std::nullopt);
  for (const char* name : {"KUV.PRC", "chart.q0", "chart.ipr", "warm.tbl", "vivid.mtx"}) {
    writeFile(name, sampleData(name));
  }
  const std::unique_ptr<Studio> studio = openStudio({"chart"});
  const struct {
    nlohmann::json settings;
    std::vector<std::string> words;
  } cases[] = {
      {nlohmann::json::object(), {}},
      {{{"t", "warm"}, {"b", {{"h", "20"}}}, {"ch", "10"}}, {"-bh20", "-ch10", "-twarm"}},
      {{{"procedure", "VIVID"}, {"z", "3"}, {"f", true}}, {"-pVIVID", "-z3", "-f"}},
  };
  for (const auto& [settings, words] : cases) {
    for (const bool apply : {false, true}) {
      const nlohmann::json body = {
          {"settings", settings}, {"output", "after.PNG"}, {"replace", {"after.PNG"}}};
      const nlohmann::json answer =
          encodeAnswer(apply ? applySettings(*studio, decodeWriteRequest(body))
                             : exportPng(*studio, decodeWriteRequest(body)));
      std::vector<std::string> run = words;
      run.insert(run.end(), {"chart", "kuv"});
      const CliResult kuv = runKuvCommand(run);
      ASSERT_EQ(kuv.exitCode, 0);
      // kuv's lines for the words, then the conversion's.
      const std::size_t from = kuv.output.find("\r\n") + 2;
      const std::string lines = kuv.output.substr(from, kuv.output.find("chart.q0 => ") - from) +
                                "chart.q0 => after.PNG\r\n";
      EXPECT_EQ(answer,
                nlohmann::json({{"exitCode", 0}, {"console", lines}, {"written", {"after.PNG"}}}));
      EXPECT_TRUE(decoded("after.PNG") == readFile("kuv.q0")) << words.size() << apply;
    }
  }
  EXPECT_EQ(describeStudio(*studio).output, "after.PNG");
}

TEST(StudioPngWritesTest, WrittenByApplysRules) {
  const ScratchFolder folder;
  writeImage("pic", 4, 3, randomImage(4, 3, 7));
  writeFile("old.png", "old");
  const std::unique_ptr<Studio> studio = openStudio({"pic"});
  const auto exported = [&](const nlohmann::json& body) {
    return encodeAnswer(exportPng(*studio, decodeWriteRequest(body)));
  };
  // An existing file goes only on the person's word.
  const nlohmann::json asked = exported({{"output", "old.png"}});
  ASSERT_EQ(asked["confirm"].size(), 1U);
  EXPECT_EQ(asked["confirm"][0]["file"], "old.png");
  EXPECT_EQ(readFile("old.png"), "old");
  // kuv's refusal leaves nothing.
  const nlohmann::json refused = exported({{"settings", {{"t", "nosuch"}}}, {"output", "new.png"}});
  EXPECT_EQ(refused["exitCode"], 2);
  EXPECT_EQ(refused["console"], "\a error: Can't open nosuch.tbl\r\n");
  EXPECT_EQ(refused["written"], nlohmann::json::array());
  EXPECT_FALSE(fileExists("new.png"));
  for (const char* output : {"pic.q0", "after", "after.tbl", "-x.png", ".x.png", "sub/x.png", ""}) {
    EXPECT_THROW(exported({{"output", output}}), StudioRefusal) << output;
  }
  EXPECT_EQ(exported({{"output", "x.png"}})["exitCode"], 0);
  EXPECT_TRUE(decoded("x.png") == readFile("pic.q0"));
}

TEST(StudioPngWritesTest, APngPictureIsNeverWrittenOver) {
  const ScratchFolder folder;
  writeImage("pic", 4, 3, randomImage(4, 3, 7));
  CapturedConsole console;
  convertQ0ToPng("pic.q0", "pic.png", console.file());
  const std::string png = readFile("pic.png");
  const std::unique_ptr<Studio> studio = openStudio({"pic.png"});
  const WriteAnswer answer =
      exportPng(*studio, decodeWriteRequest({{"output", "pic.png"}, {"replace", {"pic.png"}}}));
  EXPECT_EQ(answer.exitCode, 2);
  EXPECT_EQ(answer.console, "\a error: Can't overwrite pic.png\r\n");
  EXPECT_TRUE(readFile("pic.png") == png);
}

}  // namespace
}  // namespace kuv::studio
