// Apply to all against the real kuv: every file the job writes is the file kuv writes for the
// same words, failures carry kuv's message, a stop leaves whole pictures only.
#include "studio/studio_batch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>

#include "cli_support.h"
#include "host/host_kind.h"
#include "studio/studio_answers.h"
#include "studio/studio_engine.h"
#include "studio/studio_refusal.h"
#include "studio/studio_requests.h"
#include "test_support.h"

namespace kuv::studio {
namespace {

class StudioBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"KUV.PRC", "warm.tbl", "sepia.mtx", "laplace.opr", "vivid.mtx"}) {
      writeFile(name, sampleData(name));
    }
    ASSERT_TRUE(makeFolder("photos"));
    writeImage("photos/a", 31, 17, randomImage(31, 17, 1));
    writeImage("photos/b", 8, 40, randomImage(8, 40, 2));
    writeFile("photos/C.Q0", randomImage(640, 400, 3));  // no header: kuv's 640 x 400
    studio_ = openStudio({"photos/a"});
  }

  // The job of `body`, waited for to its end.
  BatchStatus runJob(const nlohmann::json& body) {
    startBatch(*studio_, decodeBatchRequest(body));
    return waitForEnd();
  }

  BatchStatus waitForEnd() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    BatchStatus status = batchStatus(*studio_, 0);
    while (status.state == BatchState::kRunning || status.state == BatchState::kStopping) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the job did not end";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      status = batchStatus(*studio_, 0);
    }
    return status;
  }

  ScratchFolder folder_;
  EnvironmentOverride path_{"PATH", std::nullopt};
  EnvironmentOverride kuvPath_{"KUVPATH", std::nullopt};
  std::unique_ptr<Studio> studio_;
};

TEST_F(StudioBatchTest, EveryFileIsWhatKuvWrites) {
  const struct {
    nlohmann::json settings;
    std::vector<std::string> words;
  } cases[] = {
      {nlohmann::json::object(), {}},
      {{{"t", "warm"}, {"a", {{"s", "1.1"}}}, {"ch", "30"}}, {"-as1.1", "-ch30", "-twarm"}},
      {{{"procedure", "VIVID"}, {"q", {{"b", "8"}}}}, {"-pVIVID", "-qb8"}},
      {{{"m", "sepia"}, {"o", "laplace"}, {"w", true}}, {"-msepia", "-olaplace", "-w"}},
      {{{"z", "5"}, {"f", true}, {"g", {{"v", "1.4"}}}}, {"-gv1.4", "-z5", "-f"}},
  };
  ASSERT_TRUE(makeFolder("kuv"));
  int number = 0;
  for (const auto& [settings, words] : cases) {
    const std::string out = "out" + std::to_string(number++);
    const BatchStatus status = runJob({{"settings", settings}, {"folder", out}});
    EXPECT_EQ(status.state, BatchState::kFinished);
    EXPECT_EQ(status.done, 3U) << out;
    EXPECT_TRUE(status.start.made);
    const std::string folder = out + '/';
    for (const std::string name : {"C.Q0", "a.q0", "b.q0"}) {
      std::vector<std::string> run = words;
      run.insert(run.end(), {"photos/" + name, "kuv/" + name});
      ASSERT_EQ(runKuvCommand(run).exitCode, 0);
      EXPECT_TRUE(readFile(folder + name) == readFile("kuv/" + name)) << out << name;
    }
    EXPECT_EQ(readFile(out + "/a.ipr"), readFile("photos/a.ipr"));
    EXPECT_FALSE(fileExists(out + "/C.ipr"));
  }
  const BatchStart start = batchStatus(*studio_, 0).start;
  EXPECT_EQ(start.loop,
            "mkdir -p out4/ && for image in photos/*.[qQ]0; do kuv -gv1.4 -z5 -f \"$image\" "
            "out4/\"$(basename \"$image\")\" >/dev/null || echo \"failed: $image\"; done");
  EXPECT_EQ(start.parallel,
            "mkdir -p out4/ && parallel 'kuv -gv1.4 -z5 -f {} out4/{/} >/dev/null' ::: "
            "photos/*.[qQ]0");
}

TEST_F(StudioBatchTest, FailuresCarryKuvsMessageAndSkipsSayWhy) {
  writeImage("photos/short", 10, 10, std::string(100, '\x20'));
  writeImage("photos/bad", 2, 2, std::string(12, '\x20'));
  writeFile("photos/bad.ipr", "2 x\r\n");
  writeFile("photos/d.png", "not read");
  writeImage("photos/e", 3, 3, std::string(27, '\x20'));
  ASSERT_TRUE(makeFolder("out"));
  writeFile("out/e.q0", "my notes");  // not replaced unasked
  writeFile("out/a.q0",
            std::string(std::size_t{31} * 17 * 3, 'x'));  // an image of a's size: replaced
  writeFile("out/a.ipr", "31 17\r\n");
  const BatchStatus status =
      runJob({{"settings", {{"a", {{"rgb", "1.3"}}}}},
              {"folder", "out"},
              {"pictures", {"a.q0", "bad.q0", "d.png", "e.q0", "short.q0"}}});
  EXPECT_EQ(status.state, BatchState::kFinished);
  EXPECT_EQ(status.start.total, 5U);
  EXPECT_FALSE(status.start.made);
  EXPECT_EQ(status.done, 1U);
  EXPECT_EQ(status.failed, 2U);
  EXPECT_EQ(status.skipped, 2U);
  ASSERT_EQ(status.outcomes.size(), 4U);
  const std::pair<const char*, std::string> expected[] = {
      {"bad.q0", " error: Invalid photos/bad.ipr"},
      {"d.png", "kuv reads Q0 pictures: convert it first (q0png -r photos/d.png ...)"},
      {"e.q0",
       "not replaced: out/e.q0 is a file of 8 bytes, with no header that gives its size; the "
       "picture is 3 X 3"},
      {"short.q0", " error: Abnormal end of photos/short.q0"}};
  for (std::size_t at = 0; at < 4; ++at) {
    EXPECT_EQ(status.outcomes[at].picture, expected[at].first);
    EXPECT_EQ(status.outcomes[at].message, expected[at].second);
  }
  EXPECT_EQ(readFile("out/e.q0"), "my notes");
  // What kuv leaves of a failed run is left too.
  ASSERT_TRUE(makeFolder("kuv"));
  for (const char* name : {"a.q0", "short.q0"}) {
    runKuvCommand({"-a1.3", std::string("photos/") + name, std::string("kuv/") + name});
    EXPECT_TRUE(readFile(std::string("out/") + name) == readFile(std::string("kuv/") + name));
  }
  EXPECT_EQ(encodeAnswer(batchStatus(*studio_, 3))["outcomes"],
            nlohmann::json::parse(R"([{"picture": "short.q0", "failed": true,
              "message": " error: Abnormal end of photos/short.q0"}])"));
}

TEST_F(StudioBatchTest, NeverIntoTheFolderItReads) {
  writeFile("notes", "x");
  const std::set<std::string> before = entriesBelowHere();
  const std::pair<nlohmann::json, int> refused[] = {
      {{{"settings", nlohmann::json::object()}, {"folder", "photos"}}, 422},
      {{{"settings", nlohmann::json::object()}, {"folder", "."}}, 422},
      {{{"settings", nlohmann::json::object()}, {"folder", "photos/out"}}, 422},
      {{{"settings", nlohmann::json::object()}, {"folder", "notes"}}, 422},
      {{{"settings", nlohmann::json::object()}, {"folder", "kuv.prc"}}, 422},
      {{{"settings", nlohmann::json::object()}, {"folder", "looks.TBL"}}, 422},
      {{{"settings", {{"z", "12"}}}, {"folder", "out"}}, 422},
      {{{"settings", {{"t", "looks/warm"}}}, {"folder", "out"}}, 422},
      {{{"settings", nlohmann::json::object()}, {"folder", "out"}, {"pictures", {"zz.q0"}}}, 404},
  };
  for (const auto& [body, status] : refused) {
    try {
      startBatch(*studio_, decodeBatchRequest(body));
      ADD_FAILURE() << body;
    } catch (const StudioRefusal& refusal) {
      EXPECT_EQ(refusal.status, status) << body << refusal.message;
    }
  }
  if (!kWindowsHost) {
    ASSERT_TRUE(makeSymlink("photos", "link"));
    EXPECT_THROW(startBatch(*studio_, decodeBatchRequest({{"settings", nlohmann::json::object()},
                                                          {"folder", "link"}})),
                 StudioRefusal);
  }
  if (!kWindowsHost) {
    ASSERT_EQ(std::remove("link"), 0);
  }
  EXPECT_EQ(entriesBelowHere(), before);
}

TEST_F(StudioBatchTest, AStopLeavesDonePicturesWholeAndNothingHalfWritten) {
  ASSERT_EQ(std::remove("photos/C.Q0"), 0);  // every picture with its header
  for (int number = 0; number < 200; ++number) {
    writeImage("photos/p" + std::to_string(1000 + number), 160, 100,
               randomImage(160, 100, static_cast<unsigned>(number)));
  }
  const nlohmann::json body = {{"settings", {{"g", {{"v", "1.2"}}}}}, {"folder", "out"}};
  startBatch(*studio_, decodeBatchRequest(body));
  try {
    startBatch(*studio_, decodeBatchRequest(body));
    ADD_FAILURE() << "a second job while one runs";
  } catch (const StudioRefusal& refusal) {
    EXPECT_EQ(refusal.status, 409);
  }
  while (batchStatus(*studio_, 0).done < 5) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  stopBatch(*studio_, {});
  const BatchStatus status = waitForEnd();
  EXPECT_EQ(status.state, BatchState::kStopped);
  EXPECT_LT(status.done, 202U);
  // Only whole pairs: as many images as were done, each what kuv writes, and no other file.
  std::size_t images = 0;
  ASSERT_TRUE(makeFolder("kuv"));
  for (const auto& entry : std::filesystem::directory_iterator("out")) {
    const std::string name = entry.path().filename().string();
    ASSERT_TRUE(name.ends_with(".q0") || name.ends_with(".ipr")) << name;
    if (name.ends_with(".q0")) {
      ++images;
      EXPECT_TRUE(fileExists("out/" + name.substr(0, name.size() - 3) + ".ipr")) << name;
      ASSERT_EQ(runKuvCommand({"-gv1.2", "photos/" + name, "kuv/" + name}).exitCode, 0);
      EXPECT_TRUE(readFile("out/" + name) == readFile("kuv/" + name)) << name;
    }
  }
  EXPECT_EQ(images, status.done);
  if (!status.stoppedAt.empty()) {
    EXPECT_FALSE(fileExists("out/" + status.stoppedAt)) << status.stoppedAt;
  }
}

// The lines shown for the person to keep, run by a shell, write the job's files: names that
// need quoting or look like options included.
TEST_F(StudioBatchTest, TheShellLinesWriteTheSameFiles) {
  KUV_SKIP_ON_WINDOWS("no POSIX shell");
  const std::vector<std::string> names = {"-dash.q0", "it's a.q0", "plain.q0"};
  for (const std::string& name : names) {
    writeImage(name.substr(0, name.size() - 3), 6, 5, randomImage(6, 5, 9));
  }
  ASSERT_TRUE(makeFolder("bin"));
  ASSERT_TRUE(makeSymlink(kuvBinary(), "bin/kuv"));
  studio_ = openStudio({"plain"});
  const std::string path =
      "PATH=" + std::filesystem::current_path().string() + "/bin:/usr/bin:/bin";
  for (const bool chosen : {true, false}) {
    nlohmann::json body = {{"settings", {{"procedure", "WARM"}, {"b", {{"v", "-5"}}}}},
                           {"folder", "my out"}};
    if (chosen) {
      body["pictures"] = names;
    }
    const BatchStatus status = runJob(body);
    ASSERT_EQ(status.done, 3U);
    std::filesystem::rename("my out", "job");
    for (const std::string* line : {&status.start.loop, &status.start.parallel}) {
      if (line == &status.start.parallel && !fileExists("/usr/bin/parallel")) {
        continue;
      }
      const CliResult ran = runCommand({"/bin/sh", "-c", *line}, {path});
      EXPECT_EQ(ran.exitCode, 0) << *line << ran.output << ran.errors;
      for (const std::string& name : names) {
        EXPECT_TRUE(readFile("my out/" + name) == readFile("job/" + name)) << *line << name;
      }
      std::filesystem::remove_all("my out");
    }
    std::filesystem::remove_all("job");
  }
}

}  // namespace
}  // namespace kuv::studio
