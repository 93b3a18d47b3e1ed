// Previews against the real kuv: for a table of settings the preview's bytes, bands of it and
// its messages equal what the built kuv writes and prints for the command line shown.
#include "studio/studio_engine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>

#include "cli_support.h"
#include "driver/run_driver.h"
#include "host/host_kind.h"
#include "host/memory_streams.h"
#include "studio/studio_answers.h"
#include "studio/studio_preview.h"
#include "studio/studio_requests.h"
#include "studio/studio_settings.h"
#include "test_support.h"

namespace kuv::studio {
namespace {

// SetUp writes these into the scratch folder of each test. The table, matrix and operator names
// also turn up, without extension, in the list that TheListedSupportFilesAreTheOnesKuvFinds
// expects, so a new one here needs a new entry there.
const char* const kSampleFiles[] = {
    "KUV.PRC",   "KUV.GTH",   "chart.q0", "chart.ipr", "warm.tbl",    "pastel.tbl",  "poster.tbl",
    "sepia.mtx", "vivid.mtx", "luma.mtx", "swap.mtx",  "laplace.opr", "sharpen.opr", "blur.opr"};

// The samples in a scratch folder, where the studio and kuv both find them.
class StudioEngineTest : public ::testing::Test {
 protected:
  // Runs once per test, so a test may overwrite or remove any of these files without disturbing
  // the next one.
  void SetUp() override {
    for (const char* name : kSampleFiles) {
      writeFile(name, sampleData(name));
    }
  }
  ScratchFolder folder_;
  // Both variables are overridden with nothing, so that the exact listings and the names that must
  // not be found don't depend on the search paths of the machine running the tests.
  EnvironmentOverride path_{"PATH", std::nullopt};
  EnvironmentOverride kuvPath_{"KUVPATH", std::nullopt};
};

// The body of a render request. A view given as {} arrives as JSON null, not as an empty object,
// so those tests also cover a request without view settings.
nlohmann::json renderRequest(const nlohmann::json& settings, const nlohmann::json& view) {
  return {{"settings", settings}, {"view", view}};
}

// The console lines kuv prints between its banner and the " => " line, without CR LF or bell.
std::vector<std::string> setupLines(const std::string& console) {
  std::vector<std::string> lines;
  // The banner is the first line, so reading starts just past its CR LF.
  std::size_t start = console.find("\r\n") + 2;
  while (start < console.size()) {
    const std::size_t end = console.find("\r\n", start);
    std::string line = console.substr(start, end - start);
    // Text without a closing CR LF also ends the loop. The length passed to substr is then far too
    // large and is cut to the end of the text, which is why testing `end` afterwards is enough.
    if (line.find(" => ") != std::string::npos || end == std::string::npos) {
      break;
    }
    // The studio's texts carry no bell, so a leading one has to go before the two can be compared.
    if (!line.empty() && line[0] == '\a') {
      line.erase(0, 1);
    }
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> messageTexts(const RenderMeta& meta) {
  std::vector<std::string> texts;
  for (const StudioMessage& message : meta.messages) {
    texts.push_back(message.text);
  }
  return texts;
}

TEST_F(StudioEngineTest, PreviewIsWhatKuvWrites) {
  const nlohmann::json cases[] = {
      nlohmann::json::object(),
      {{"a", {{"rgb", "1.2"}}}, {"b", {{"r", "-10"}}}, {"g", {{"g", "2.2"}}}, {"q", {{"b", "4"}}}},
      {{"a", {{"h", "0.5"}}}, {"b", {{"h", "30"}}}, {"ch", "30"}, {"q", {{"h", "6"}}}},
      {{"g", {{"s", "0.5"}}}, {"a", {{"v", "1.1"}}}, {"q", {{"s", "4"}}}, {"b", {{"v", "-5"}}}},
      {{"t", "warm"}, {"u", "pastel"}},
      {{"t", "cool"}, {"n", "mirror"}},
      {{"m", "sepia"}, {"n", "vivid"}},
      {{"o", "laplace"}, {"w", true}},
      {{"o", "emboss"}, {"f", true}},
      {{"o", "sharpen"}},
      {{"z", 5}},
      {{"z", 1}, {"f", true}},
      {{"z", "+5"}},
      {{"z", "$5"}},
      {{"a", {{"rgb", "r2"}}}},
      {{"f", true}, {"a", {{"rgb", "1.1"}}}},
      {{"procedure", "SEPIA"}, {"g", {{"v", "1.1"}}}},
      {{"procedure", "VIVID"}, {"a", {{"rgb", "0.9"}}}},
      {{"procedure", "POSTER"}},
  };
  const std::unique_ptr<Studio> studio = openStudio({"chart"});
  const std::size_t lineSize = std::size_t{640} * 3;
  for (const nlohmann::json& settings : cases) {
    SCOPED_TRACE(settings.dump());
    const Rendered whole = renderPreview(
        *studio,
        decodeRenderRequest(renderRequest(settings, {{"scale", "full"}, {"before", true}})));
    ASSERT_TRUE(encodeAnswer(whole.meta)["refused"].is_null())
        << encodeAnswer(whole.meta)["refused"].dump();
    std::vector<std::string> words = encodeAnswer(whole.meta)["words"];
    words.insert(words.end(), {"chart", "out"});
    const CliResult run = runKuvCommand(words);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string written = readFile("out.q0");
    EXPECT_TRUE(whole.after == written);
    EXPECT_TRUE(whole.before == sampleData("chart.q0"));
    EXPECT_EQ(messageTexts(whole.meta), setupLines(run.output));
    for (const auto& [first, last] :
         {std::pair<std::size_t, std::size_t>{0, 1}, {137, 211}, {399, 400}, {1, 399}}) {
      const Rendered band =
          renderPreview(*studio, decodeRenderRequest(renderRequest(
                                     settings, {{"scale", "full"}, {"rows", {first, last}}})));
      EXPECT_EQ(encodeAnswer(band.meta)["image"]["top"], first);
      EXPECT_TRUE(band.after == written.substr(first * lineSize, (last - first) * lineSize))
          << "rows " << first << " to " << last;
      // The histograms are the whole picture's, whatever rows are shown.
      EXPECT_EQ(band.meta.histograms->after, histogramsOf(written));
      EXPECT_EQ(band.meta.histograms->before, histogramsOf(sampleData("chart.q0")));
      EXPECT_EQ(encodeAnswer(band.meta)["histograms"]["reduced"], false);
    }
    // A part of the rows: the columns asked, of the same bytes, histograms still the whole's.
    const Rendered part = renderPreview(
        *studio,
        decodeRenderRequest(renderRequest(
            settings,
            {{"scale", "full"}, {"rows", {137, 211}}, {"columns", {100, 333}}, {"before", true}})));
    std::string expected;
    std::string before;
    for (std::size_t row = 137; row < 211; ++row) {
      expected += written.substr(row * lineSize + 300, std::size_t{233} * 3);
      before += sampleData("chart.q0").substr(row * lineSize + 300, std::size_t{233} * 3);
    }
    EXPECT_EQ(encodeAnswer(part.meta)["image"]["left"], 100);
    EXPECT_EQ(encodeAnswer(part.meta)["image"]["width"], 233);
    EXPECT_TRUE(part.after == expected);
    EXPECT_TRUE(part.before == before);
    EXPECT_EQ(part.meta.histograms->after, histogramsOf(written));
    const Rendered fit =
        renderPreview(*studio, decodeRenderRequest(renderRequest(settings, {{"maxWidth", 640}})));
    EXPECT_EQ(encodeAnswer(fit.meta)["image"]["reduced"], false);
    EXPECT_TRUE(fit.after == written);
  }
}

TEST_F(StudioEngineTest, RefusalIsKuvsMessageBesideItsControl) {
  struct Case {
    nlohmann::json settings;
    std::string group;
  };
  const Case cases[] = {
      {{{"o", "laplace"}, {"z", 5}}, "z"},
      {{{"g", {{"rgb", "0"}}}}, "rgb"},
      {{{"a", {{"s", "x"}}}, {"q", {{"s", "4"}}}}, "s"},
      {{{"q", {{"b", "1"}}}}, "b"},
      {{{"z", 10}}, "z"},
      {{{"z", "0"}}, "z"},
      {{{"t", "nosuch"}}, "t"},
      {{{"m", "sepia"}, {"o", "nosuch"}}, "o"},
      {{{"procedure", "NOSUCH"}}, "procedure"},
      {{{"ch", "1e"}}, "h"},
  };
  const std::unique_ptr<Studio> studio = openStudio({"chart"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings.dump());
    const Rendered rendered =
        renderPreview(*studio, decodeRenderRequest(renderRequest(c.settings, {})));
    ASSERT_FALSE(encodeAnswer(rendered.meta)["refused"].is_null());
    EXPECT_EQ(encodeAnswer(rendered.meta)["refused"]["group"], c.group);
    EXPECT_TRUE(encodeAnswer(rendered.meta)["image"].is_null());
    EXPECT_TRUE(rendered.after.empty());
    std::vector<std::string> words = encodeAnswer(rendered.meta)["words"];
    words.insert(words.end(), {"chart", "out"});
    const CliResult run = runKuvCommand(words);
    EXPECT_NE(run.exitCode, 0);
    const std::string text = encodeAnswer(rendered.meta)["refused"]["text"];
    EXPECT_NE(run.output.find(text + "\r\n"), std::string::npos) << run.output;
    EXPECT_FALSE(fileExists("out.q0"));
  }
}

TEST_F(StudioEngineTest, TheCommandLineEndsWithTheOutputAsked) {
  struct Case {
    nlohmann::json output;  // null: none asked
    std::string commandLine;
    bool refused;
  };
  const Case cases[] = {
      {nullptr, "kuv -gv1.2 chart out", false},
      {"res", "kuv -gv1.2 chart res", false},
      {"my look's", "kuv -gv1.2 chart 'my look'\\''s'", false},
      {"my after.PNG", "kuv -gv1.2 chart 'my after.q0' && q0png 'my after.q0' 'my after.PNG'",
       false},
      {"-x", "kuv -gv1.2 chart -x", true},
      {"a/b", "kuv -gv1.2 chart a/b", true},
  };
  const std::unique_ptr<Studio> studio = openStudio({"chart"});
  for (const Case& c : cases) {
    nlohmann::json request = renderRequest({{"g", {{"v", "1.2"}}}}, {});
    if (!c.output.is_null()) {
      request["output"] = c.output;
    }
    const Rendered rendered = renderPreview(*studio, decodeRenderRequest(request));
    EXPECT_EQ(encodeAnswer(rendered.meta)["commandLine"], c.commandLine);
    EXPECT_EQ(!encodeAnswer(rendered.meta)["refused"].is_null(), c.refused) << c.commandLine;
    EXPECT_EQ(rendered.after.empty(), c.refused) << c.commandLine;
  }
  EXPECT_THROW(renderPreview(*studio, decodeRenderRequest({{"output", 5}})), StudioRefusal);
}

TEST_F(StudioEngineTest, SupportFilesAreReadFromTheSearchOnly) {
  makeFolder("looks");
  writeFile("looks/warm.tbl", sampleData("warm.tbl"));
  const std::unique_ptr<Studio> studio = openStudio({"chart"});
  for (const char* key : {"t", "u", "m", "n", "o"}) {
    for (const char* name : {"looks/warm", "/etc/passwd", "..\\x"}) {
      const nlohmann::json settings = {{key, name}};
      const std::string refusal = "-" + std::string(key) + name + " names a folder";
      // A preview shows it as a refusal beside the control, with the words it was given.
      const Rendered rendered =
          renderPreview(*studio, decodeRenderRequest(renderRequest(settings, {})));
      EXPECT_NE(encodeAnswer(rendered.meta)["refused"].value("text", "").find(refusal),
                std::string::npos);
      EXPECT_EQ(encodeAnswer(rendered.meta)["refused"]["group"], key);
      EXPECT_EQ(encodeAnswer(rendered.meta)["words"],
                nlohmann::json::array({"-" + std::string(key) + name}));
      EXPECT_TRUE(rendered.after.empty());
      for (const auto& call :
           {std::function<void()>([&] {
              applySettings(*studio, decodeWriteRequest({{"settings", settings}, {"output", "o"}}));
            }),
            std::function<void()>([&] {
              saveProcedure(*studio, decodeSaveRequest({{"name", "X"}, {"settings", settings}}));
            })}) {
        try {
          call();
          ADD_FAILURE() << key << name;
        } catch (const StudioRefusal& refusal422) {
          EXPECT_EQ(refusal422.status, 422);
          EXPECT_NE(refusal422.message.find(refusal), std::string::npos);
        }
      }
    }
  }
  EXPECT_FALSE(fileExists("o.q0"));
  EXPECT_EQ(readFile("KUV.PRC"), sampleData("KUV.PRC"));
}

TEST_F(StudioEngineTest, MessagesSitBesideTheControlThatCausedThem) {
  writeFile("big.opr", "KUV_OPERATOR\r\n0 0 0\r\n0 200 0\r\n0 0 0\r\n0\r\n");
  const std::unique_ptr<Studio> studio = openStudio({"chart"});
  const Rendered rendered =
      renderPreview(*studio, decodeRenderRequest(renderRequest(
                                 {{"procedure", "SEPIA"}, {"o", "big"}, {"t", "warm"}}, {})));
  const nlohmann::json expected = {
      {{"text", "SEPIA: -msepia"}, {"kind", "info"}, {"group", "procedure"}},
      {{"text", "using RGB transform matrix: sepia.mtx"}, {"kind", "info"}, {"group", "procedure"}},
      {{"text", "using mask operator: big.opr"}, {"kind", "info"}, {"group", "o"}},
      {{"text", " warning: maybe overflow: big.opr"}, {"kind", "warning"}, {"group", "o"}},
      {{"text", "using RGB transform table : warm.tbl"}, {"kind", "info"}, {"group", "t"}},
  };
  EXPECT_EQ(encodeAnswer(rendered.meta)["messages"], expected);
  EXPECT_EQ(encodeAnswer(rendered.meta)["commandLine"], "kuv -pSEPIA -twarm -obig chart out");
}

// Each file and library section listed is found by kuv under its name, and its "using" line
// shows what the listing says.
TEST_F(StudioEngineTest, TheListedSupportFilesAreTheOnesKuvFinds) {
  const std::unique_ptr<Studio> studio = openStudio({"chart"});
  const nlohmann::json support = encodeAnswer(describeStudio(*studio))["support"];
  const std::pair<const char*, const char*> kinds[] = {
      {"tables", "t"}, {"matrices", "m"}, {"operators", "o"}};
  std::vector<std::string> names;
  for (const auto& [list, option] : kinds) {
    for (const nlohmann::json& entry : support[list]) {
      names.push_back(entry["name"]);
      const Rendered rendered =
          renderPreview(*studio, decodeRenderRequest(renderRequest({{option, entry["name"]}}, {})));
      ASSERT_TRUE(encodeAnswer(rendered.meta)["refused"].is_null()) << entry.dump();
      const std::string text = encodeAnswer(rendered.meta)["messages"].back()["text"];
      EXPECT_TRUE(text.ends_with(": " + entry["shows"].get<std::string>())) << text;
    }
  }
  EXPECT_EQ(names,
            std::vector<std::string>({"COOL", "pastel", "poster", "warm", "MIRROR", "luma", "sepia",
                                      "swap", "vivid", "EMBOSS", "blur", "laplace", "sharpen"}));
}

Rendered renderWhole(const Studio& studio, const nlohmann::json& settings) {
  return renderPreview(studio, decodeRenderRequest(renderRequest(settings, {{"scale", "full"}})));
}

TEST_F(StudioEngineTest, ASavedProcedureGivesTheSamePixels) {
  const std::unique_ptr<Studio> studio = openStudio({"chart"});
  const std::string before = readFile("KUV.PRC");
  const nlohmann::json look = {{"procedure", "SEPIA"}, {"g", {{"v", "1.1"}}}, {"f", true}};
  const nlohmann::json saved = encodeAnswer(
      saveProcedure(*studio, decodeSaveRequest({{"name", "MyLook"}, {"settings", look}})));
  EXPECT_EQ(saved, nlohmann::json({{"file", "KUV.PRC"},
                                   {"replaced", false},
                                   {"line", "MyLook -f -gv1.1 -pSEPIA"},
                                   {"madeFrom", nullptr}}));
  EXPECT_EQ(readFile("KUV.PRC"), before + "MyLook -f -gv1.1 -pSEPIA\r\n");
  const std::string pixels = renderWhole(*studio, look).after;
  EXPECT_TRUE(renderWhole(*studio, {{"procedure", "MYLOOK"}}).after == pixels);
  ASSERT_EQ(runKuvCommand({"-pmylook", "chart", "out"}).exitCode, 0);
  EXPECT_TRUE(readFile("out.q0") == pixels);

  // Saved under the name of the procedure it starts from: that procedure's words go in.
  const nlohmann::json warmer = {{"procedure", "WARM"}, {"a", {{"rgb", "1.2"}}}};
  const std::string warmerPixels = renderWhole(*studio, warmer).after;
  const nlohmann::json replaced = encodeAnswer(
      saveProcedure(*studio, decodeSaveRequest({{"name", "warm"}, {"settings", warmer}})));
  EXPECT_EQ(replaced["replaced"], true);
  EXPECT_EQ(replaced["line"], "warm -a1.2 -twarm -as1.1");
  EXPECT_TRUE(renderWhole(*studio, {{"procedure", "WARM"}}).after == warmerPixels);
  const nlohmann::json listed = encodeAnswer(describeStudio(*studio))["procedures"];
  EXPECT_EQ(listed[0]["name"], "warm");
  EXPECT_EQ(listed[0]["words"], "-a1.2 -twarm -as1.1");
  EXPECT_EQ(decodeSettings(listed[0]["settings"]),
            decodeSettings({{"a", {{"rgb", "1.2"}, {"s", "1.1"}}}, {"t", "warm"}}));
}

TEST_F(StudioEngineTest, ASaveWithoutAProcedureFileMakesOneHere) {
  std::remove("KUV.PRC");
  const std::unique_ptr<Studio> studio = openStudio({"chart"});
  EXPECT_TRUE(encodeAnswer(describeStudio(*studio))["procedureFile"].is_null());
  const nlohmann::json saved = encodeAnswer(saveProcedure(
      *studio, decodeSaveRequest({{"name", "LOOK"}, {"settings", {{"z", 9}, {"t", "warm"}}}})));
  EXPECT_EQ(saved, nlohmann::json({{"file", "KUV.PRC"},
                                   {"replaced", false},
                                   {"line", "LOOK -z9 -twarm"},
                                   {"madeFrom", nullptr}}));
  EXPECT_EQ(readFile("KUV.PRC"), "LOOK -z9 -twarm\r\n");
  EXPECT_EQ(encodeAnswer(describeStudio(*studio))["procedures"][0]["name"], "LOOK");
}

TEST_F(StudioEngineTest, ARefusedOrFailedSaveKeepsTheOldFile) {
  const std::unique_ptr<Studio> studio = openStudio({"chart"});
  const std::string before = readFile("KUV.PRC");
  const std::set<std::string> entries = entriesBelowHere();
  const nlohmann::json requests[] = {
      {{"name", "MY LOOK"}, {"settings", {{"f", true}}}},
      {{"name", "LOOK"}, {"settings", nlohmann::json::object()}},
      {{"name", 5}},
      {{"name", "LOOK"}, {"settings", {{"x", 1}}}},
      {{"name", "OZ"}, {"settings", {{"z", 3}, {"o", "laplace"}}}},
  };
  for (const nlohmann::json& request : requests) {
    EXPECT_THROW(saveProcedure(*studio, decodeSaveRequest(request)), StudioRefusal)
        << request.dump();
  }
  if (!kWindowsHost) {  // which can't limit the size of a process's files
    // The disk fills while the new file is written.
    const FileSizeLimit limit(before.size() / 2);
    ASSERT_TRUE(limit.held());
    try {
      saveProcedure(*studio, decodeSaveRequest({{"name", "LOOK"}, {"settings", {{"f", true}}}}));
      ADD_FAILURE() << "saved past the limit";
    } catch (const StudioRefusal& refusal) {
      EXPECT_EQ(refusal.status, 409);
      EXPECT_EQ(refusal.message, "Can't write KUV.PRC");
    }
  }
  EXPECT_EQ(readFile("KUV.PRC"), before);
  EXPECT_EQ(entriesBelowHere(), entries);
}

TEST_F(StudioEngineTest, ApplyIsKuvRunInProcess) {
  const std::unique_ptr<Studio> studio = openStudio({"chart"});
  const nlohmann::json settings = {{"t", "warm"}, {"z", 5}};
  const nlohmann::json applied = encodeAnswer(
      applySettings(*studio, decodeWriteRequest({{"settings", settings}, {"output", "res"}})));
  const CliResult run = runKuvCommand({"-twarm", "-z5", "chart", "res2"});
  std::string console = run.output;
  console.replace(console.find("res2.q0"), 7, "res.q0");
  EXPECT_EQ(
      applied,
      nlohmann::json({{"exitCode", 0}, {"console", console}, {"written", {"res.q0", "res.ipr"}}}));
  EXPECT_TRUE(readFile("res.q0") == readFile("res2.q0"));
  EXPECT_EQ(readFile("res.ipr"), sampleData("chart.ipr"));
  EXPECT_TRUE(renderWhole(*studio, settings).after == readFile("res.q0"));

  // kuv's own refusals: the output that is the input.
  const nlohmann::json refused = encodeAnswer(
      applySettings(*studio, decodeWriteRequest({{"settings", settings}, {"output", "chart"}})));
  EXPECT_EQ(refused["exitCode"], 2);
  EXPECT_NE(refused["console"].get<std::string>().find("\a error: Can't overwrite chart.q0\r\n"),
            std::string::npos);
  EXPECT_EQ(refused["written"], nlohmann::json::array());
  EXPECT_TRUE(readFile("chart.q0") == sampleData("chart.q0"));
  for (const char* output : {"", "-x", "../res", "sub/res"}) {
    EXPECT_THROW(
        applySettings(*studio, decodeWriteRequest({{"settings", settings}, {"output", output}})),
        StudioRefusal)
        << output;
  }
}

TEST_F(StudioEngineTest, PicturesOpenAsKuvOpensItsInput) {
  writeFile("bare.q0", std::string(std::size_t{640} * 400 * 3, '\x10'));
  const std::unique_ptr<Studio> bare = openStudio({"BARE"});
  const nlohmann::json picture = encodeAnswer(describeStudio(*bare))["picture"];
  // Windows finds it by the name typed; elsewhere the name found is the file's own.
  EXPECT_EQ(picture["name"], kWindowsHost ? "BARE.q0" : "bare.q0");
  EXPECT_EQ(picture["notes"], nlohmann::json({"assume Q0 size: 640 X 400"}));
  EXPECT_TRUE(picture["sizeFrom"].is_null());
  writeImage("short", 4, 3, std::string(35, '\x10'));
  writeFile("bad.q0", "");
  writeFile("bad.ipr", "4 x\r\n");
  const std::pair<const char*, const char*> refused[] = {
      {"short", "\a error: Abnormal end of short.q0\r\n"},
      {"missing", "\a error: Can't open missing.q0\r\n"},
      {"bad", "\a error: Invalid bad.ipr\r\n"},
  };
  for (const auto& [word, message] : refused) {
    const std::string typed = word;
    const RunEnd end = runEndOf([&] { openStudio({typed}); });
    EXPECT_EQ(end.code, ExitCode::kFile);
    EXPECT_EQ(end.message, message);
  }
}

TEST_F(StudioEngineTest, APictureNamedLikeAnOptionReachesKuvAsAName) {
  writeFile("-twarm.q0", sampleData("chart.q0"));
  writeFile("-twarm.ipr", sampleData("chart.ipr"));
  const std::unique_ptr<Studio> studio = openStudio({"-twarm"});
  const Rendered rendered = renderWhole(*studio, {{"z", 3}});
  EXPECT_EQ(encodeAnswer(rendered.meta)["commandLine"], "kuv -z3 ./-twarm out");
  EXPECT_EQ(encodeAnswer(describeStudio(*studio))["picture"]["name"], "./-twarm.q0");
  const nlohmann::json applied = encodeAnswer(
      applySettings(*studio, decodeWriteRequest({{"settings", {{"z", 3}}}, {"output", "res"}})));
  EXPECT_EQ(applied["exitCode"], 0);
  EXPECT_TRUE(readFile("res.q0") == rendered.after);
}

TEST_F(StudioEngineTest, PicturesAndRendersBeyondTheirBoundsAreRefused) {
  writeFile("big.q0", "");
  writeFile("big.ipr", "8193 8192\r\n");
  EXPECT_EQ(runEndOf([] { openStudio({"big"}); }).message,
            "\a error: Too large to open (8193 X 8192 pixels): big.q0\r\n");
  writeImage("wide", 4097, 4097, std::string(std::size_t{4097} * 4097 * 3, '\x20'));
  const std::unique_ptr<Studio> studio = openStudio({"wide"});
  EXPECT_EQ(encodeAnswer(describeStudio(*studio))["renderPixels"], 16777216);
  try {
    renderPreview(
        *studio, decodeRenderRequest(renderRequest(nlohmann::json::object(), {{"scale", "full"}})));
    ADD_FAILURE() << "rendered the whole picture";
  } catch (const StudioRefusal& refusal) {
    EXPECT_EQ(refusal.status, 413);
    EXPECT_EQ(refusal.message,
              "view: 4097 X 4097 pixels are more than the 16777216 a render holds: ask for "
              "fewer rows");
  }
  // A window that would show it whole gets a reduced copy within the bound.
  const nlohmann::json fit = {{"scale", "fit"}, {"maxWidth", 5000}, {"maxHeight", 5000}};
  const ViewImage fitted =
      *renderPreview(*studio, decodeRenderRequest(renderRequest(nlohmann::json::object(), fit)))
           .meta.image;
  EXPECT_EQ(fitted.width, 2049);
  EXPECT_TRUE(fitted.reduced);
  const nlohmann::json band = {{"scale", "full"}, {"rows", {100, 4095}}};
  EXPECT_EQ(
      renderPreview(*studio, decodeRenderRequest(renderRequest(nlohmann::json::object(), band)))
          .meta.image->height,
      3995);
}

TEST_F(StudioEngineTest, ThePicturesListedAreThoseOfItsFolder) {
  const std::unique_ptr<Studio> none = openStudio({""});
  const nlohmann::json state = encodeAnswer(describeStudio(*none));
  EXPECT_TRUE(state["picture"].is_null());
  EXPECT_EQ(state["pictures"], nlohmann::json({"chart.q0"}));
  EXPECT_EQ(state["procedureFile"], "KUV.PRC");
  EXPECT_EQ(state["output"], "out");
  try {
    renderPreview(*none, decodeRenderRequest(renderRequest(nlohmann::json::object(), {})));
    ADD_FAILURE() << "rendered without a picture";
  } catch (const StudioRefusal& refusal) {
    EXPECT_EQ(refusal.status, 409);
  }
  EXPECT_EQ(openPicture(*none, decodeOpenRequest({{"name", "chart.q0"}})).picture->name,
            "chart.q0");

  makeFolder("photos");
  writeFile("photos/PHOTO.Q0", sampleData("chart.q0"));
  writeFile("photos/PHOTO.IPR", sampleData("chart.ipr"));
  writeFile("photos/other.png", "");
  const std::unique_ptr<Studio> studio = openStudio({"photos/photo"});
  EXPECT_EQ(encodeAnswer(describeStudio(*studio))["pictures"],
            nlohmann::json({"PHOTO.Q0", "other.png"}));
  EXPECT_EQ(encodeAnswer(describeStudio(*studio))["picture"]["sizeFrom"],
            kWindowsHost ? "photos/photo.ipr" : "photos/PHOTO.IPR");
  EXPECT_EQ(renderWhole(*studio, nlohmann::json::object()).meta.commandLine,
            "kuv photos/photo out");
  EXPECT_EQ(openPicture(*studio, decodeOpenRequest({{"name", "PHOTO.Q0"}})).picture->name,
            "photos/PHOTO.Q0");
}

TEST_F(StudioEngineTest, OnlyPicturesOfTheListingOpen) {
  makeFolder("folder.q0");
  writeImage("small", 3, 2, std::string(18, '\x40'));
  writeFile("notes.txt", "");
  const std::unique_ptr<Studio> studio = openStudio({"chart"});
  EXPECT_EQ(encodeAnswer(describeStudio(*studio))["pictures"],
            nlohmann::json({"chart.q0", "small.q0"}));
  const nlohmann::json state =
      encodeAnswer(openPicture(*studio, decodeOpenRequest({{"name", "small.q0"}})));
  EXPECT_EQ(state["picture"], nlohmann::json({{"name", "small.q0"},
                                              {"width", 3},
                                              {"height", 2},
                                              {"sizeFrom", "small.ipr"},
                                              {"notes", nlohmann::json::array()},
                                              {"kind", "q0"}}));
  EXPECT_EQ(renderWhole(*studio, nlohmann::json::object()).after, std::string(18, '\x40'));
  for (const char* name : {"notes.txt", "folder.q0", "../chart.q0", "/etc/passwd", "CHART.Q0"}) {
    try {
      openPicture(*studio, decodeOpenRequest({{"name", name}}));
      ADD_FAILURE() << name << " opened";
    } catch (const StudioRefusal& refusal) {
      EXPECT_EQ(refusal.status, 404) << name;
    }
  }
  EXPECT_EQ(encodeAnswer(describeStudio(*studio))["picture"]["name"], "small.q0");
}

LinePlan planOf(std::vector<std::string> words) {
  words.insert(words.end(), {"in", "out"});
  CapturedOutput console;
  return loadLinePlan(readRunWords(words, console.file()), console.file());
}

// A zoom below 1:1 shows the picture reduced a given number of times, as the fit view reduces
// it (kuv's full-size result reduced, when asked exactly with a neighbourhood option), and a
// band of it is the same rows and columns of the whole view.
TEST_F(StudioEngineTest, AReducedZoomAndItsBandsAreTheFitViewsPixels) {
  const nlohmann::json cases[] = {nlohmann::json::object(),
                                  {{"g", {{"v", "1.3"}}}, {"a", {{"s", "1.2"}}}},
                                  {{"z", 5}},
                                  {{"z", 1}, {"f", true}}};
  const std::unique_ptr<Studio> studio = openStudio({"chart"});
  for (const nlohmann::json& settings : cases) {
    for (const int factor : {2, 3}) {
      SCOPED_TRACE(settings.dump() + " reduced " + std::to_string(factor));
      const nlohmann::json view = {{"scale", "fit"}, {"reduce", factor}, {"exact", true}};
      const Rendered whole =
          renderPreview(*studio, decodeRenderRequest(renderRequest(settings, view)));
      std::vector<std::string> words = whole.meta.words;
      words.insert(words.end(), {"chart", "out"});
      ASSERT_EQ(runKuvCommand(words).exitCode, 0);
      const std::string written = readFile("out.q0");
      const ImageGeometry geometry{640, 400};
      const ReducedSize size = reducedSize(geometry, factor);
      EXPECT_EQ(whole.meta.image->width, size.width);
      EXPECT_EQ(whole.meta.image->height, size.height);
      const std::string chart = sampleData("chart.q0");
      const std::vector<std::uint8_t> copy =
          reducePixels(std::span(reinterpret_cast<const std::uint8_t*>(chart.data()), chart.size()),
                       geometry, factor);
      const ImageGeometry reduced{static_cast<std::int16_t>(size.width),
                                  static_cast<std::int16_t>(size.height)};
      const std::vector<std::uint8_t> result = reducePixels(
          std::span(reinterpret_cast<const std::uint8_t*>(written.data()), written.size()),
          geometry, factor);
      const bool neighbourhood = settings.contains("z");
      EXPECT_TRUE(whole.after == (neighbourhood
                                      ? std::string(result.begin(), result.end())
                                      : runPlan(planOf(whole.meta.words), copy, reduced)));
      const std::size_t lineSize = std::size_t(size.width) * 3;
      for (const auto& [rows, columns] :
           {std::pair{std::pair{0, 1}, std::pair{0, size.width}},
            {{17, 90}, {5, 101}},
            {{size.height - 3, size.height}, {size.width - 1, size.width}}}) {
        nlohmann::json band = view;
        band["rows"] = {rows.first, rows.second};
        band["columns"] = {columns.first, columns.second};
        band["before"] = true;
        const Rendered part =
            renderPreview(*studio, decodeRenderRequest(renderRequest(settings, band)));
        std::string after;
        std::string before;
        for (int row = rows.first; row < rows.second; ++row) {
          const std::size_t at = std::size_t(row) * lineSize + std::size_t(columns.first) * 3;
          const std::size_t count = std::size_t(columns.second - columns.first) * 3;
          after += whole.after.substr(at, count);
          before.append(reinterpret_cast<const char*>(copy.data()) + at, count);
        }
        EXPECT_EQ(part.meta.image->top, rows.first);
        EXPECT_EQ(part.meta.image->left, columns.first);
        EXPECT_TRUE(part.after == after) << "rows " << rows.first << " columns " << columns.first;
        EXPECT_TRUE(part.before == before) << "rows " << rows.first << " columns " << columns.first;
      }
    }
  }
}

}  // namespace
}  // namespace kuv::studio
