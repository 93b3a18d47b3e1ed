// The studio's HTTP interface over loopback: the token, the Host check, the limits, the
// answers to bad requests, the render framing, and many clients at once.
#include "studio/studio_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "studio/studio_engine.h"
#include "test_support.h"

namespace kuv::studio {
namespace {

// A studio on the sample chart in a scratch folder, served on a free port by a thread.
class ServedStudio {
 public:
  // The folder member is constructed before this body runs, so the four sample files are written
  // first, then the studio is opened on the picture among them. The port is bound before the
  // thread starts, so a test can read it as soon as the constructor returns.
  ServedStudio() {
    writeFile("chart.q0", sampleData("chart.q0"));
    writeFile("chart.ipr", sampleData("chart.ipr"));
    writeFile("KUV.PRC", sampleData("KUV.PRC"));
    writeFile("warm.tbl", sampleData("warm.tbl"));
    studio_ = openStudio({.picture = "chart"});
    // The server takes the studio by reference and the token by value, so the studio has to
    // outlive the server while the test keeps its own copy of the token.
    server_ = std::make_unique<StudioServer>(*studio_, token);
    port = server_->bind(0);
    // The thread holds the address of this object, which is why the object must stay where it was
    // built.
    serving_ = std::thread([this] { server_->serve(); });
  }
  // Stop comes before join, because serve() returns only after stop(), and a join without it would
  // wait forever. Leaving out the join would end the program when the still joinable thread is
  // destroyed. The stop may arrive before the new thread has reached serve(), a case stop() allows
  // as long as serve() is sure to be called.
  ~ServedStudio() {
    server_->stop();
    serving_.join();
  }
  ServedStudio(const ServedStudio&) = delete;
  ServedStudio& operator=(const ServedStudio&) = delete;

  httplib::Client client() const {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(10);
    client.set_read_timeout(20);
    return client;
  }
  httplib::Headers withToken(httplib::Headers headers = {}) const {
    headers.emplace("X-Kuv-Token", token);
    return headers;
  }
  // What the studio's page sends with a change.
  httplib::Headers forChange() const {
    return withToken({{"Origin", "http://127.0.0.1:" + std::to_string(port)}});
  }
  std::string answer(std::string_view received) { return server_->answer(received); }

  // Declared ahead of the other members and initialised with them, so it is ready when the
  // constructor body hands it to the server.
  const std::string token = makeToken();
  int port = -1;

 private:
  // The order of these four members matters: they are destroyed from the last to the first, so the
  // server goes before the studio it refers to, and the studio before the folder that holds its
  // files.
  ScratchFolder folder_;
  std::unique_ptr<Studio> studio_;
  std::unique_ptr<StudioServer> server_;
  std::thread serving_;
};

const char kChartRender[] =
    R"({"settings": {"a": {"rgb": "1.2"}, "t": "warm"}, "view": {"scale": "full", "before": true}})";

TEST(StudioServerTest, TokenMakesEveryAddressDifferent) {
  const std::string token = makeToken();
  EXPECT_EQ(token.size(), 32U);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
  EXPECT_NE(token, makeToken());
}

TEST(StudioServerTest, TheInterfaceWantsTheTokenHeaderTheLoopbackHostAndItsOwnOrigin) {
  ServedStudio served;
  const std::string port = std::to_string(served.port);
  const std::string origin = "http://127.0.0.1:" + port;
  std::string nearly = served.token;
  nearly.back() = nearly.back() == '0' ? '1' : '0';
  const httplib::Headers token = served.withToken();
  struct Case {
    std::string path;
    httplib::Headers headers;
    int status;
  };
  const auto with = [&](httplib::Headers headers) {
    headers.insert(token.begin(), token.end());
    return headers;
  };
  const Case cases[] = {
      {"/api/state", {}, 403},
      {"/api/state", {{"X-Kuv-Token", nearly}}, 403},
      {"/api/state", {{"X-Kuv-Token", served.token.substr(1)}}, 403},
      {"/api/state?token=" + served.token, {}, 403},
      {"/api/state", {{"Cookie", "kuv_studio=" + served.token}}, 403},
      {"/api/state", with({{"Host", "evil.example:" + port}}), 403},
      {"/api/state", with({{"Host", "localhost:" + port}}), 403},
      {"/api/state", with({{"Host", "127.0.0.1"}}), 403},
      {"/api/state", with({{"Host", "127.0.0.1:1" + port}}), 403},
      {"/api/state", with({{"Sec-Fetch-Site", "same-site"}}), 403},
      {"/api/state", with({{"Sec-Fetch-Site", "cross-site"}}), 403},
      {"/api/state", with({{"Origin", "http://127.0.0.1:1" + port}}), 403},
      {"/api/state", with({{"Origin", "null"}}), 403},
      {"/api/state", token, 200},
      {"/api/batch", {}, 403},
      {"/api/batch?from=0", token, 200},
      {"/api/batch?from=x", token, 400},
      {"/api/state", with({{"Sec-Fetch-Site", "same-origin"}, {"Origin", origin}}), 200},
      {"/?token=" + nearly, {}, 403},
      {"/?token=" + served.token, {}, 200},
      {"/", {}, 200},
      {"/studio.js", {}, 200},
      {"/plots.js", {}, 200},
      {"/transport.js", {}, 200},
      {"/controls.js", {}, 200},
      {"/batch.js", {}, 200},
      {"/view.js", {}, 200},
      {"/readout.js", {}, 200},
      {"/history.js", {}, 200},
      {"/undo.js", {}, 200},
      {"/clipping.js", {}, 200},
      {"/looks.js", {}, 200},
      {"/pictures.js", {}, 200},
      {"/studio.js", {{"Host", "localhost:" + port}}, 403},
      {"/studioXjs", {}, 404},
  };
  httplib::Client client = served.client();
  for (const Case& c : cases) {
    const httplib::Result result = client.Get(c.path, c.headers);
    ASSERT_TRUE(result) << c.path;
    EXPECT_EQ(result->status, c.status) << c.path << " " << httplib::to_string(result.error());
  }
}

// A page of another origin can send a plain form or a no-cors fetch (text/plain, a form's
// types) with any Origin but the studio's: none of them reaches the engine.
TEST(StudioServerTest, AChangeWantsJsonAndTheStudiosOwnOrigin) {
  ServedStudio served;
  const std::string origin = "http://127.0.0.1:" + std::to_string(served.port);
  const std::string kept = readFile("KUV.PRC");
  struct Case {
    httplib::Headers headers;
    std::string type;
    int status;
  };
  const auto with = [&](httplib::Headers headers) {
    headers.emplace("X-Kuv-Token", served.token);
    return headers;
  };
  const Case cases[] = {
      {with({}), "application/json", 403},
      {with({{"Origin", "http://127.0.0.1:8000"}}), "application/json", 403},
      {with({{"Origin", "http://localhost:" + std::to_string(served.port)}}), "application/json",
       403},
      {with({{"Origin", origin}, {"Sec-Fetch-Site", "same-site"}}), "application/json", 403},
      {with({{"Origin", origin}}), "text/plain", 415},
      {with({{"Origin", origin}}), "application/x-www-form-urlencoded", 415},
      {with({{"Origin", origin}}), "multipart/form-data; boundary=x", 415},
      {with({{"Origin", origin}}), "application/jsonp", 415},
      {{{"Origin", origin}}, "application/json", 403},
  };
  httplib::Client client = served.client();
  // Every change: a procedure saved, a drawn curve saved.
  const std::pair<const char*, const char*> changes[] = {
      {"/api/save", R"({"name": "PWNED", "settings": {}})"},
      {"/api/curve", R"({"curves": {"t": {"name": "PWNED", "r": [[0, 9], [255, 255]]}}})"}};
  for (const auto& [path, body] : changes) {
    for (const Case& c : cases) {
      const httplib::Result result = client.Post(path, c.headers, body, c.type);
      ASSERT_TRUE(result) << path << " " << c.type;
      EXPECT_EQ(result->status, c.status) << path << " " << c.type << " " << result->body;
    }
  }
  EXPECT_EQ(readFile("KUV.PRC"), kept);
  EXPECT_FALSE(fileExists("PWNED.tbl"));
  const httplib::Result saved = client.Post(
      "/api/save", served.forChange(), R"({"name": "MINE", "settings": {"a": {"rgb": "1.1"}}})",
      "Application/JSON; charset=utf-8");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->status, 200) << saved->body;
  EXPECT_NE(readFile("KUV.PRC"), kept);
  const httplib::Result curve = client.Post(
      "/api/curve", served.forChange(),
      R"({"curves": {"t": {"name": "mine", "r": [[0, 9], [255, 255]]}}})", "application/json");
  ASSERT_TRUE(curve);
  EXPECT_EQ(curve->status, 200) << curve->body;
  EXPECT_EQ(curve->body, R"({"file":"mine.tbl","replaced":false})");
  EXPECT_EQ(readFile("mine.tbl").substr(0, 14), "KUV_TABLE\r\n  9");
}

TEST(StudioServerTest, NoAnswerSetsACookieAndEveryAnswerCarriesTheSafetyHeaders) {
  ServedStudio served;
  httplib::Client client = served.client();
  const httplib::Result page = client.Get("/?token=" + served.token);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<script src=\"studio.js\">"), std::string::npos);
  const httplib::Result refused = client.Get("/api/state");
  const httplib::Result missing = client.Get("/nothing", served.withToken());
  const httplib::Result state = client.Get("/api/state", served.withToken());
  ASSERT_TRUE(refused && missing && state);
  EXPECT_EQ(missing->status, 404);
  for (const httplib::Result* result : {&page, &refused, &missing, &state}) {
    const httplib::Response& response = **result;
    EXPECT_FALSE(response.has_header("Set-Cookie"));
    const std::string policy = response.get_header_value("Content-Security-Policy");
    EXPECT_NE(policy.find("default-src 'self'"), std::string::npos) << policy;
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << policy;
    EXPECT_EQ(response.get_header_value("Cache-Control"), "no-store");
    EXPECT_EQ(response.get_header_value("X-Content-Type-Options"), "nosniff");
  }
}

TEST(StudioServerTest, ASecondServerCannotShareATakenPort) {
  ServedStudio served;
  const std::unique_ptr<Studio> other = openStudio({.picture = "chart"});
  StudioServer second(*other, makeToken());
  EXPECT_EQ(second.bind(served.port), -1);
}

// Requests that follow each other on one connection, a chunked body and its bound, as the
// front reads them before routing.
TEST(StudioServerTest, EveryWayABodyComesIsBounded) {
  ServedStudio served;
  const std::string head =
      "POST /api/render HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(served.port) +
      "\r\nOrigin: http://127.0.0.1:" + std::to_string(served.port) +
      "\r\nX-Kuv-Token: " + served.token + "\r\nContent-Type: application/json\r\n";
  const std::string body = R"({"settings": {}, "view": {"scale": "fit"}})";
  std::string chunked;
  for (const char c : body) {
    chunked += "1\r\n" + std::string(1, c) + "\r\n";
  }
  const std::string state =
      "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(served.port) +
      "\r\nX-Kuv-Token: " + served.token + "\r\n\r\n";
  const std::string answers =
      served.answer(head + "Transfer-Encoding: chunked\r\n\r\n" + chunked + "0\r\n\r\n" + state);
  EXPECT_EQ(answers.rfind("HTTP/1.1 200 OK\r\n", 0), 0U) << answers.substr(0, 200);
  EXPECT_NE(answers.find("application/octet-stream"), std::string::npos);
  EXPECT_NE(answers.find("HTTP/1.1 200 OK\r\n", 1), std::string::npos) << "no second answer";
  std::string large;  // one KiB past the limit
  for (std::size_t kibibytes = 0; kibibytes <= kBodyLimit / 1024; ++kibibytes) {
    large += "400\r\n" + std::string(1024, ' ') + "\r\n";
  }
  const std::string refused = served.answer(head + "Transfer-Encoding: chunked\r\n\r\n" + large);
  EXPECT_EQ(refused.rfind("HTTP/1.1 413 ", 0), 0U) << refused.substr(0, 200);
  EXPECT_NE(refused.find("Connection: close"), std::string::npos);
  EXPECT_NE(refused.find("X-Content-Type-Options: nosniff"), std::string::npos);
  EXPECT_NE(refused.find(R"({"error":"the request body is larger than 64 KiB"})"),
            std::string::npos);
}

TEST(StudioServerTest, BadRequestsGetAMessageAndTheServerGoesOn) {
  ServedStudio served;
  httplib::Client client = served.client();
  struct Case {
    std::string path;
    std::string body;
    int status;
  };
  const Case cases[] = {
      {"/api/render", std::string(kBodyLimit + 1, ' '), 413},
      {"/api/render", "{\"settings\": {", 400},
      {"/api/render", "[1, 2]", 400},
      {"/api/render", "", 400},
      {"/api/render", R"({"settings": {"x": ""}, "view": {"scale": "fit"}})", 400},
      {"/api/render", R"({"settings": {"a": 5}, "view": {"scale": "fit"}})", 400},
      {"/api/save", R"({"name": "TWO WORDS", "settings": {}})", 422},
      {"/api/open", R"({"name": "../elsewhere.q0"})", 404},
      {"/api/readout", R"({"points": [[640, 0]]})", 400},
      {"/api/readout", R"({"points": [[1.5, 0]]})", 400},
      {"/api/readout", R"({"points": [[1]]})", 400},
      {"/api/readout", R"({"points": 5})", 400},
      {"/api/readout", R"({"points": [], "view": {}})", 400},
      {"/api/sheet", R"({"side": -1})", 400},
      {"/api/sheet", R"({"side": 0})", 400},
      {"/api/sheet", R"({"first": 99})", 400},
      {"/api/thumbnail", R"({"name": "../elsewhere.q0"})", 404},
      {"/api/thumbnail", R"({"name": "chart.q0", "side": 1.5})", 400},
      {"/api/export-png", R"({"output": "after.q0"})", 422},
      {"/api/batch", R"({"folder": "out", "pictures": "all"})", 400},
      {"/api/batch", R"({"folder": "../out"})", 422},
      {"/api/batch/stop", R"({"now": true})", 400},
      {"/api/nothing", "{}", 404},
  };
  for (const Case& c : cases) {
    const httplib::Result result =
        client.Post(c.path, served.forChange(), c.body, "application/json");
    ASSERT_TRUE(result) << c.path << " " << c.body.substr(0, 40);
    EXPECT_EQ(result->status, c.status) << c.body.substr(0, 40) << "\n" << result->body;
    const nlohmann::json answer = nlohmann::json::parse(result->body, nullptr, false);
    EXPECT_TRUE(answer.is_object() && answer.contains("error")) << result->body;
    const httplib::Result after = client.Get("/api/state", served.withToken());
    ASSERT_TRUE(after) << "no answer after " << c.body.substr(0, 40);
    EXPECT_EQ(after->status, 200);
  }
}

// The render answer: the meta JSON's length (4 bytes, little-endian), the meta, then the
// pixels after and before, each width x height x 3 bytes.
struct Frame {
  std::string meta;
  std::string after;
  std::string before;
};
Frame unframe(const std::string& body) {
  Frame frame;
  if (body.size() < 4) {
    ADD_FAILURE() << "short render answer";
    return frame;
  }
  std::uint32_t length = 0;
  for (unsigned i = 0; i < 4; ++i) {
    // The byte is made unsigned before it is widened. Where char is signed, C8 would otherwise
    // become FFFFFFC8 and spoil the higher bytes. Bytes 2C 01 00 00 give 44 + 256 = 300.
    length |= std::uint32_t{static_cast<std::uint8_t>(body[i])} << (8 * i);
  }
  frame.meta = body.substr(4, length);
  const nlohmann::json meta = nlohmann::json::parse(frame.meta);
  const auto size =
      meta["image"]["width"].get<std::size_t>() * meta["image"]["height"].get<std::size_t>() * 3;
  // Expects two pictures, so this function fits only answers to requests with "before" set to
  // true. At 640 x 400 each takes 768000 bytes.
  EXPECT_EQ(body.size(), 4 + length + 2 * size);
  frame.after = body.substr(4 + length, size);
  frame.before = body.substr(4 + length + size);
  return frame;
}

TEST(StudioServerTest, RenderAnswersWithTheMetaAndBothPictures) {
  ServedStudio served;
  httplib::Client client = served.client();
  const httplib::Result result =
      client.Post("/api/render", served.forChange(), kChartRender, "application/json");
  ASSERT_TRUE(result);
  ASSERT_EQ(result->status, 200) << result->body;
  EXPECT_EQ(result->get_header_value("Content-Type"), "application/octet-stream");
  const Frame frame = unframe(result->body);
  const nlohmann::json meta = nlohmann::json::parse(frame.meta);
  EXPECT_EQ(meta["words"], nlohmann::json({"-a1.2", "-twarm"}));
  EXPECT_EQ(meta["commandLine"], "kuv -a1.2 -twarm chart out");
  EXPECT_EQ(meta["image"]["width"], 640);
  EXPECT_EQ(meta["image"]["height"], 400);
  EXPECT_EQ(frame.before, sampleData("chart.q0"));
  EXPECT_NE(frame.after, frame.before);
}

// The readout answers each point with its values before and after, as kuv computes them.
TEST(StudioServerTest, ReadoutAnswersEachPointBeforeAndAfter) {
  ServedStudio served;
  httplib::Client client = served.client();
  // Plain settings, and a curve drawn and not saved, which the readout reads as the render does.
  for (
      const std::string look :
      {R"("settings": {"b": {"rgb": "40"}})",
       R"("settings": {"g": {"v": "1.2"}}, "curves": {"t": {"name": "drawn", "r": [[0, 0], [90, 200], [255, 255]]}})"}) {
    const httplib::Result rendered = client.Post(
        "/api/render", served.forChange(),
        "{" + look + R"(, "view": {"scale": "full", "before": true}})", "application/json");
    ASSERT_TRUE(rendered && rendered->status == 200) << look;
    const Frame frame = unframe(rendered->body);
    const httplib::Result result =
        client.Post("/api/readout", served.forChange(),
                    "{" + look + R"(, "points": [[0, 0], [639, 399], [17, 200], [300, 120]]})",
                    "application/json");
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << result->body;
    const nlohmann::json answer = nlohmann::json::parse(result->body);
    ASSERT_EQ(answer["points"].size(), 4U);
    EXPECT_TRUE(answer["refused"].is_null());
    for (const nlohmann::json& point : answer["points"]) {
      const std::size_t at =
          (point["y"].get<std::size_t>() * 640 + point["x"].get<std::size_t>()) * 3;
      for (const auto& [side, bytes] :
           {std::pair{"before", &frame.before}, {"after", &frame.after}}) {
        const std::string read = {static_cast<char>(point[side]["r"].get<int>()),
                                  static_cast<char>(point[side]["g"].get<int>()),
                                  static_cast<char>(point[side]["b"].get<int>())};
        EXPECT_EQ(read, bytes->substr(at, 3)) << look << " " << side << " " << point.dump();
        EXPECT_TRUE(point[side].contains("h") && point[side].contains("s") &&
                    point[side].contains("v"));
      }
    }
  }
  const httplib::Result refused =
      client.Post("/api/readout", served.forChange(),
                  R"({"settings": {"z": "12"}, "points": [[3, 4]]})", "application/json");
  ASSERT_TRUE(refused && refused->status == 200);
  const nlohmann::json without = nlohmann::json::parse(refused->body);
  EXPECT_TRUE(without["points"][0]["after"].is_null());
  EXPECT_NE(without["refused"].get<std::string>().find(" error: "), std::string::npos)
      << refused->body;
}

// 8 clients of 25 requests each, all at once: renders of settings of their own, the state,
// and refused requests between them. Every answer must be the one a lone client gets.
TEST(StudioServerTest, ManyClientsAtOnceGetTheirOwnAnswers) {
  ServedStudio served;
  constexpr int kClients = 8;
  constexpr int kRequests = 25;
  const auto renderBody = [](int client) {
    return R"({"settings": {"g": {"v": "1.)" + std::to_string(client + 1) +
           R"("}}, "view": {"scale": "full", "before": false}})";
  };
  std::vector<std::string> alone(kClients);
  {
    httplib::Client client = served.client();
    for (int i = 0; i < kClients; ++i) {
      const httplib::Result result =
          client.Post("/api/render", served.forChange(), renderBody(i), "application/json");
      ASSERT_TRUE(result && result->status == 200);
      alone[static_cast<std::size_t>(i)] = result->body;
    }
  }
  std::vector<std::vector<std::string>> faults(kClients);
  std::vector<std::thread> clients;
  clients.reserve(kClients);
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&, i] {
      std::vector<std::string>& mine = faults[static_cast<std::size_t>(i)];
      httplib::Client client = served.client();
      for (int request = 0; request < kRequests; ++request) {
        const int kind = request % 3;
        const int expected = kind == 2 ? 403 : 200;
        const httplib::Result result =
            kind == 0
                ? client.Post("/api/render", served.forChange(), renderBody(i), "application/json")
            : kind == 1 ? client.Get("/api/state", served.withToken())
                        : client.Get("/api/state", {{"X-Kuv-Token", "wrong"}});
        if (kind == 0 && result && result->body != alone[static_cast<std::size_t>(i)]) {
          mine.push_back("render " + std::to_string(request) + " differs");
        }
        if (!result || result->status != expected) {
          mine.push_back("request " + std::to_string(request) + ": " +
                         (result ? std::to_string(result->status) : "no answer"));
        }
      }
    });
  }
  for (std::thread& client : clients) {
    client.join();
  }
  for (int i = 0; i < kClients; ++i) {
    EXPECT_TRUE(faults[static_cast<std::size_t>(i)].empty())
        << "client " << i << ": " << faults[static_cast<std::size_t>(i)].front();
  }
}

}  // namespace
}  // namespace kuv::studio
