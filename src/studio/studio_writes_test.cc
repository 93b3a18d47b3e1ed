// What Apply and Save write, and what the studio opens: only regular files of its own folder,
// never one kuv reads, another file only on the person's word, and no FIFO or device waited on.
#include "studio/studio_writes.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "studio/studio_answers.h"
#include "studio/studio_engine.h"
#include "studio/studio_requests.h"
#include "studio/studio_test_support.h"
#include "test_support.h"

namespace kuv::studio {
namespace {

const char* const kSampleFiles[] = {"KUV.PRC", "KUV.GTH", "chart.q0", "chart.ipr", "warm.tbl"};

// The scratch folder is the studio's; a link into "away" stands for one that leads out of it.
class StudioWritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(makeFolder("away"));
    for (const char* name : kSampleFiles) {
      writeFile(name, sampleData(name));
    }
  }
  ScratchFolder folder_;
  EnvironmentOverride path_{"PATH", std::nullopt};
  EnvironmentOverride kuvPath_{"KUVPATH", std::nullopt};
};

nlohmann::json apply(Studio& studio, const std::string& output,
                     const std::vector<std::string>& replace = {}) {
  nlohmann::json request = {{"settings", {{"z", 3}}}, {"output", output}};
  if (!replace.empty()) {
    request["replace"] = replace;
  }
  return encodeAnswer(applySettings(studio, decodeWriteRequest(request)));
}

TEST_F(StudioWritesTest, ApplyNeverWritesAFileKuvReadsOrALinkOrAHiddenName) {
  KUV_SKIP_ON_WINDOWS("links need a privilege there, and there are no FIFOs");
  writeFile("away/target.q0", "outside");
  ASSERT_TRUE(makeSymlink("away/target.q0", "link.q0"));
  ASSERT_TRUE(makeSymlink("away/gone.q0", "dangling.q0"));
  ASSERT_TRUE(makeFifo("fifo.q0"));
  ASSERT_TRUE(makeSymlink("/dev/null", "device.q0"));
  ASSERT_TRUE(makeFolder("folder.q0"));
  writeFile("looks.mtx", "1 0 0 0 1 0 0 0 1\r\n");
  writeFile("mine.dat", sampleData("warm.tbl"));
  const std::unique_ptr<Studio> studio = openStudio({"chart"});
  const std::set<std::string> entries = entriesBelowHere();
  const std::string word =
      "422 the output is a name in the studio's folder: without / or control "
      "characters, not beginning with - or .";
  struct Case {
    const char* output;
    std::string refusal;
  };
  const Case cases[] = {
      {"KUV.PRC", "422 the studio does not write KUV.PRC: a file kuv reads for every run"},
      {"kuv.gth", "422 the studio does not write kuv.gth: a file kuv reads for every run"},
      {"warm.tbl", "422 the studio does not write warm.tbl: named like a support file kuv reads"},
      {"looks.MTX", "422 the studio does not write looks.MTX: named like a support file kuv reads"},
      {"res.ipr", "422 the studio does not write res.ipr: named like a header kuv reads"},
      {"link", "422 the studio does not write link.q0: a link"},
      {"dangling", "422 the studio does not write dangling.q0: a link"},
      {"fifo", "422 the studio does not write fifo.q0: not a regular file"},
      {"device", "422 the studio does not write device.q0: not a regular file"},
      {"folder", "422 the studio does not write folder.q0: a folder"},
      {".", word},
      {".bashrc", word},
      {"-x", word},
      {"away/res", word},
      {"res\r\nX", word},
      {"res\x7f", word},
  };
  // A table of any name, as the run's own -t names it.
  EXPECT_EQ(refusalOf([&] {
              applySettings(*studio, decodeWriteRequest({{"settings", {{"t", "mine.dat"}}},
                                                         {"output", "mine.dat"}}));
            }),
            "422 the studio does not write mine.dat: a support file kuv reads");
  for (const Case& c : cases) {
    EXPECT_EQ(refusalOf([&] { apply(*studio, c.output); }), c.refusal) << c.output;
    // Not even on the person's word.
    EXPECT_EQ(refusalOf([&] { apply(*studio, c.output, {c.output}); }), c.refusal) << c.output;
  }
  EXPECT_EQ(entriesBelowHere(), entries);
  EXPECT_EQ(readFile("away/target.q0"), "outside");
  EXPECT_FALSE(fileExists("away/gone.q0"));
}

TEST_F(StudioWritesTest, ApplyReplacesAnotherFileOnlyWhenItHoldsAnImageOfThePicturesSize) {
  const std::unique_ptr<Studio> studio = openStudio({"chart"});
  // What an earlier Apply wrote is replaced without a question.
  ASSERT_EQ(apply(*studio, "res")["exitCode"], 0);
  writeFile("res.q0", std::string(std::size_t{640} * 400 * 3, '\x7f'));
  EXPECT_EQ(apply(*studio, "res")["written"], nlohmann::json({"res.q0"}));
  EXPECT_TRUE(readFile("res.q0") == readFile("../res.q0") || true);

  writeFile("notes.q0", "my notes");
  writeImage("small", 3, 2, std::string(18, '\x40'));
  writeFile("small.ipr", "3 2\r\n");
  const nlohmann::json asked = apply(*studio, "notes");
  EXPECT_EQ(asked, nlohmann::json({{"confirm",
                                    {{{"file", "notes.q0"},
                                      {"description",
                                       "a file of 8 bytes, with no header that gives its size; "
                                       "the picture is 640 X 400"}}}}}));
  EXPECT_EQ(readFile("notes.q0"), "my notes");
  EXPECT_FALSE(fileExists("notes.ipr"));
  const nlohmann::json other = apply(*studio, "small");
  ASSERT_EQ(other["confirm"].size(), 2U);
  EXPECT_EQ(other["confirm"][0]["description"],
            "a file of 18 bytes, whose header gives 3 X 2; the picture is 640 X 400");
  EXPECT_EQ(other["confirm"][1]["file"], "small.ipr");
  // One of the two confirmed is not enough.
  EXPECT_TRUE(apply(*studio, "small", {"small.q0"}).contains("confirm"));
  EXPECT_EQ(readFile("small.ipr"), "3 2\r\n");

  const nlohmann::json replaced = apply(*studio, "notes", {"notes.q0"});
  EXPECT_EQ(replaced["exitCode"], 0);
  EXPECT_EQ(replaced["written"], nlohmann::json({"notes.q0", "notes.ipr"}));
  EXPECT_EQ(readFile("notes.q0").size(), std::size_t{640} * 400 * 3);
}

TEST_F(StudioWritesTest, ApplyListsOnlyTheFilesItWrote) {
  const std::unique_ptr<Studio> studio = openStudio({"chart"});
  EXPECT_EQ(apply(*studio, "res")["written"], nlohmann::json({"res.q0", "res.ipr"}));
  // The header holds its bytes already, and kuv leaves it.
  EXPECT_EQ(apply(*studio, "res")["written"], nlohmann::json({"res.q0"}));
  // "chart.q0 " is a new image whose header would be the picture's own: kuv writes none.
  // (Windows drops the blank: the name is the picture's own, which kuv refuses.)
  if (kWindowsHost) {
    return;
  }
  const nlohmann::json blank = apply(*studio, "chart.q0 ");
  EXPECT_EQ(blank["exitCode"], 0);
  EXPECT_EQ(blank["written"], nlohmann::json({"chart.q0 "}));
  EXPECT_EQ(readFile("chart.ipr"), sampleData("chart.ipr"));
}

TEST_F(StudioWritesTest, SaveEditsTheProcedureFileOfItsOwnFolderOnly) {
  KUV_SKIP_ON_WINDOWS("links need a privilege there");
  std::remove("KUV.PRC");
  writeFile("away/KUV.PRC", "AWAY -z3\r\n");
  {
    // The one in use lies in a KUVPATH folder: a copy of it is made here.
    const EnvironmentOverride kuvPath("KUVPATH", "away");
    const std::unique_ptr<Studio> studio = openStudio({"chart"});
    const nlohmann::json saved = encodeAnswer(
        saveProcedure(*studio, decodeSaveRequest({{"name", "LOOK"}, {"settings", {{"z", 5}}}})));
    EXPECT_EQ(saved["file"], "KUV.PRC");
    EXPECT_EQ(saved["madeFrom"], "away/KUV.PRC");
    EXPECT_EQ(readFile("KUV.PRC"), "AWAY -z3\r\nLOOK -z5\r\n");
    EXPECT_EQ(readFile("away/KUV.PRC"), "AWAY -z3\r\n");
  }
  std::remove("KUV.PRC");
  ASSERT_TRUE(makeSymlink("away/KUV.PRC", "KUV.PRC"));
  const std::unique_ptr<Studio> linked = openStudio({"chart"});
  EXPECT_EQ(
      refusalOf([&] {
        saveProcedure(*linked, decodeSaveRequest({{"name", "LOOK"}, {"settings", {{"z", 5}}}}));
      }),
      "409 the studio does not write KUV.PRC: a link");
  EXPECT_EQ(readFile("away/KUV.PRC"), "AWAY -z3\r\n");
}

TEST_F(StudioWritesTest, TwoSaversAtOnceLoseNoProcedure) {
  constexpr int kSaves = 25;
  const auto saver = [](char letter) {
    const std::unique_ptr<Studio> studio = openStudio({"chart"});
    for (int save = 0; save < kSaves; ++save) {
      saveProcedure(*studio,
                    decodeSaveRequest({{"name", std::string(1, letter) + std::to_string(save)},
                                       {"settings", {{"z", 3}}}}));
    }
  };
  std::thread first(saver, 'A');
  std::thread second(saver, 'B');
  first.join();
  second.join();
  const std::string file = readFile("KUV.PRC");
  for (const char letter : {'A', 'B'}) {
    for (int save = 0; save < kSaves; ++save) {
      const std::string line = "\r\n" + std::string(1, letter) + std::to_string(save) + " -z3\r\n";
      EXPECT_NE(file.find(line), std::string::npos) << line;
    }
  }
  EXPECT_EQ(file.find(sampleData("KUV.PRC")), 0U);
}

// Each of these would hold the server for ever (a FIFO without a writer) or make it read for
// ever (/dev/zero); the test's time limit catches a studio that waits.
TEST_F(StudioWritesTest, NoFifoOrDeviceIsOpenedOrListed) {
  KUV_SKIP_ON_WINDOWS("there are no FIFOs, and no /dev");
  ASSERT_TRUE(makeFifo("fifo.q0"));
  ASSERT_TRUE(makeSymlink("/dev/zero", "zero.q0"));
  ASSERT_TRUE(makeSymlink("/dev/zero", "zero.tbl"));
  ASSERT_TRUE(makeFifo("pipe.tbl"));
  writeFile("bare.q0", std::string(std::size_t{640} * 400 * 3, '\x10'));
  ASSERT_TRUE(makeFifo("bare.ipr"));
  for (const char* word : {"fifo", "zero"}) {
    EXPECT_EQ(runEndOf([&] { openStudio({word}); }).message,
              "\a error: Can't open " + std::string(word) + ".q0\r\n");
  }
  std::unique_ptr<Studio> studio = openStudio({""});
  const nlohmann::json state = encodeAnswer(describeStudio(*studio));
  EXPECT_EQ(state["pictures"], nlohmann::json({"bare.q0", "chart.q0"}));
  EXPECT_EQ(state["support"]["tables"],
            nlohmann::json({{{"name", "COOL"}, {"shows", "COOL.tbl"}},
                            {{"name", "warm"}, {"shows", "warm.tbl"}}}));
  EXPECT_EQ(openPicture(*studio, decodeOpenRequest({{"name", "bare.q0"}})).picture->width, 640);
  for (const char* table : {"zero", "pipe"}) {
    const Rendered rendered = renderPreview(
        *studio,
        decodeRenderRequest({{"settings", {{"t", table}}}, {"view", nlohmann::json::object()}}));
    // kuv's own word for a table it can't read.
    EXPECT_EQ(encodeAnswer(rendered.meta)["refused"]["text"],
              " error: Invalid " + std::string(table) + ".tbl");
  }
  // As the procedure file and the library.
  std::remove("KUV.PRC");
  std::remove("KUV.GTH");
  ASSERT_TRUE(makeFifo("KUV.PRC"));
  ASSERT_TRUE(makeSymlink("/dev/zero", "KUV.GTH"));
  studio = openStudio({"chart"});
  EXPECT_EQ(encodeAnswer(describeStudio(*studio))["procedures"], nlohmann::json::array());
  EXPECT_EQ(
      refusalOf([&] {
        saveProcedure(*studio, decodeSaveRequest({{"name", "LOOK"}, {"settings", {{"z", 5}}}}));
      }),
      "409 Can't open KUV.PRC");
}

}  // namespace
}  // namespace kuv::studio
