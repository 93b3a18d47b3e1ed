// Export look: kuv-lut run in process, and the reason the page gives when a table can't hold it.
#include <gtest/gtest.h>

#include "host/host_kind.h"
#include "lut/lut_run.h"
#include "studio/studio_answers.h"
#include "studio/studio_engine.h"
#include "studio/studio_refusal.h"
#include "studio/studio_requests.h"
#include "test_support.h"

namespace kuv::studio {
namespace {

TEST(StudioExportTest, ExportIsKuvLutRunInProcess) {
  ScratchFolder folder;
  EnvironmentOverride path("PATH", std::nullopt);
  EnvironmentOverride kuvPath("KUVPATH", std::nullopt);
  for (const char* name : {"chart.q0", "chart.ipr", "warm.tbl"}) {
    writeFile(name, sampleData(name));
  }
  const std::unique_ptr<Studio> studio = openStudio({"chart"});
  const nlohmann::json settings = {{"t", "warm"}, {"a", {{"s", "1.1"}}}};
  const nlohmann::json exported = encodeAnswer(
      exportLook(*studio, decodeWriteRequest({{"settings", settings}, {"output", "look.cube"}})));
  CapturedConsole console;
  EXPECT_EQ(runLut({"-as1.1", "-twarm", "own.cube"}, console.file()), 0);
  std::string text = console.text();
  text.replace(text.find("own.cube"), 8, "look.cube");
  EXPECT_EQ(exported,
            nlohmann::json({{"exitCode", 0}, {"console", text}, {"written", {"look.cube"}}}));
  EXPECT_TRUE(readFile("look.cube") == readFile("own.cube"));

  // An existing table goes only on the person's word; a link is never written through.
  const nlohmann::json again = encodeAnswer(
      exportLook(*studio, decodeWriteRequest({{"settings", settings}, {"output", "look.cube"}})));
  ASSERT_EQ(again["confirm"].size(), 1U);
  EXPECT_EQ(again["confirm"][0]["file"], "look.cube");
  EXPECT_EQ(exportLook(*studio, decodeWriteRequest({{"settings", nlohmann::json::object()},
                                                    {"output", "look.cube"},
                                                    {"replace", {"look.cube"}}}))
                .exitCode,
            0);
  EXPECT_FALSE(readFile("look.cube") == readFile("own.cube"));
  if (!kWindowsHost) {  // links need a privilege there
    ASSERT_TRUE(makeSymlink("elsewhere.cube", "link.cube"));
    EXPECT_THROW(
        exportLook(*studio, decodeWriteRequest({{"settings", settings}, {"output", "link.cube"}})),
        StudioRefusal);
    EXPECT_FALSE(fileExists("elsewhere.cube"));
  }

  const nlohmann::json soft = {{"z", 5}};
  const Rendered rendered =
      renderPreview(*studio, decodeRenderRequest({{"settings", soft}, {"view", nullptr}}));
  const std::string refusal =
      " error: Can't make a lookup table with -z (reads the pixels around each pixel)";
  EXPECT_EQ(encodeAnswer(rendered.meta)["exportRefusal"], refusal);
  EXPECT_FALSE(
      renderPreview(*studio, decodeRenderRequest({{"settings", settings}, {"view", nullptr}}))
          .meta.exportRefusal);
  const nlohmann::json refused = encodeAnswer(
      exportLook(*studio, decodeWriteRequest({{"settings", soft}, {"output", "z.png"}})));
  EXPECT_EQ(refused["exitCode"], 1);
  EXPECT_EQ(refused["written"], nlohmann::json::array());
  EXPECT_FALSE(fileExists("z.png"));
  for (const char* output : {"", "-x", "../t.cube", "sub/t.cube"}) {
    EXPECT_THROW(
        exportLook(*studio, decodeWriteRequest({{"settings", settings}, {"output", output}})),
        StudioRefusal)
        << output;
  }
}

}  // namespace
}  // namespace kuv::studio
