// The studio's routes, and the checks every request passes before it reaches one (the front
// before them, in guarded_http.h, has read it whole and bounded).
#include "studio/studio_server.h"

#include <httplib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>

#include "console_text.h"
#include "host/random_source.h"
#include "run_end.h"
#include "studio/engine_lock.h"
#include "studio/guarded_http.h"
#include "studio/page_text.h"
#include "studio/picture_thumbnails.h"
#include "studio/studio_answers.h"
#include "studio/studio_engine.h"
#include "studio/studio_page.h"
#include "studio/studio_requests.h"

namespace kuv::studio {
namespace {

constexpr char kJson[] = "application/json";
constexpr char kTokenHeader[] = "X-Kuv-Token";

// Equal in length and bytes, in a time that does not tell how many leading bytes matched.
bool sameToken(const std::string& given, const std::string& token) {
  // The loop below indexes both strings by the token's length, so the lengths must agree first.
  if (given.size() != token.size()) {
    return false;
  }
  unsigned difference = 0;
  for (std::size_t i = 0; i < token.size(); ++i) {
    // The OR keeps each bit that ever differed, so later equal bytes cannot hide an earlier
    // mismatch.
    difference |= static_cast<unsigned>(static_cast<unsigned char>(given[i]) ^
                                        static_cast<unsigned char>(token[i]));
  }
  return difference == 0;
}

bool carriesToken(const httplib::Request& request, const std::string& token) {
  return request.get_header_value_count(kTokenHeader) == 1 &&
         sameToken(request.get_header_value(kTokenHeader), token);
}

std::string lowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

// The media type of a Content-Type, without its parameters ("application/json; charset=utf-8").
std::string mediaType(const std::string& contentType) {
  std::string type = contentType.substr(0, contentType.find(';'));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) {
    type.pop_back();
  }
  return lowerCase(type);
}

// Every method but these may change something.
bool isChange(const httplib::Request& request) {
  return request.method != "GET" && request.method != "HEAD";
}

// Why the browser's marks refuse an interface request, or "" when they don't.
std::string foreignReason(const httplib::Request& request, const std::string& origin) {
  if (request.has_header("Sec-Fetch-Site") &&
      request.get_header_value("Sec-Fetch-Site") != "same-origin") {
    return "requests from another site are refused";
  }
  if (request.has_header("Origin") ? request.get_header_value("Origin") != origin
                                   : isChange(request)) {
    return "a change must come from the studio's own page, " + origin;
  }
  return "";
}

void answerError(httplib::Response& response, int status, const std::string& message) {
  response.status = status;
  response.set_content(answerText(inPageText({{"error", message}})), kJson);
}

void answerJson(httplib::Response& response, const nlohmann::json& body) {
  response.set_content(answerText(inPageText(body)), kJson);
}

nlohmann::json requestBody(const httplib::Request& request) {
  nlohmann::json body = inHostText(nlohmann::json::parse(request.body));
  if (!body.is_object()) {
    throw StudioRefusal{400, "the request body must be a JSON object"};
  }
  return body;
}

// Runs one route, turning each way a request can fail into its answer.
void guarded(httplib::Response& response, const std::function<void()>& route) {
  try {
    route();
  } catch (const StudioRefusal& refusal) {
    answerError(response, refusal.status, refusal.message);
  } catch (const nlohmann::json::parse_error& error) {
    answerError(response, 400, std::string("malformed JSON: ") + error.what());
  } catch (const nlohmann::json::exception& error) {
    answerError(response, 400, std::string("malformed request: ") + error.what());
  } catch (const RunEnd& end) {
    answerError(response, 422, firstConsoleLine(end.message));
  } catch (const std::bad_alloc&) {
    answerError(response, 503, "not enough memory");
  } catch (const std::exception& error) {
    answerError(response, 500, error.what());
  }
}

}  // namespace

std::string makeToken() {
  std::array<std::uint8_t, 16> bits{};
  if (!fillFromRandomSource(bits)) {
    endRun(ExitCode::kFile, errorLine("The host gave no random bytes for the token"));
  }
  std::string token;
  for (const std::uint8_t byte : bits) {
    token += "0123456789abcdef"[byte >> 4U];
    token += "0123456789abcdef"[byte & 0xfU];
  }
  return token;
}

std::string framedRender(const std::string& meta, const std::string& after,
                         const std::string& before) {
  const auto length = static_cast<std::uint32_t>(meta.size());
  std::string body;
  body.reserve(4 + meta.size() + after.size() + before.size());
  // The length goes lowest byte first, whatever the machine's own order: 300 is sent as 2c 01 00
  // 00. The reader finds the pixels at 4 + length.
  for (unsigned shift = 0; shift < 32; shift += 8) {
    body += static_cast<char>(static_cast<std::uint8_t>((length >> shift) & 0xffU));
  }
  body += meta;
  body += after;
  body += before;
  return body;
}

struct StudioServer::State {
  Studio& studio;
  std::string token;
  int port = -1;
  GuardedHttp http;
  EngineLock engine;
  ThumbnailCache thumbnails;
  std::atomic<bool> served = false;

  State(Studio& opened, std::string secret, const ServerLimits& limits)
      : studio(opened), token(std::move(secret)), http(limits) {}
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port); }
  void checkEveryRequest();
  void routePage();
  void routeApi();
  template <typename Request, typename Answer>
  void routeChange(const char* path, Request (*decode)(const nlohmann::json&),
                   Answer (*change)(Studio&, const Request&));
};

void StudioServer::State::checkEveryRequest() {
  http.set_payload_max_length(kBodyLimit);
  http.set_keep_alive_max_count(kRequestsPerConnection);
  http.set_default_headers(safetyHeaders());
  http.set_pre_routing_handler([this](const httplib::Request& request,
                                      httplib::Response& response) {
    const auto refuse = [&response](int status, const std::string& message) {
      answerError(response, status, message);
      return httplib::Server::HandlerResponse::Handled;
    };
    // What a person sees in the browser's window is plain text.
    const auto refusePage = [&response](const std::string& message) {
      response.status = 403;
      response.set_content("403: " + message + "\n", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    };
    const std::string host = "127.0.0.1:" + std::to_string(port);
    if (request.get_header_value_count("Host") != 1 || request.get_header_value("Host") != host) {
      return refusePage("the Host header must be " + host + ": open http://" + host + "/");
    }
    if (request.path.rfind("/api/", 0) != 0) {
      // The page holds no secret; a token in its address must be the right one all the same.
      if (request.has_param("token") && !sameToken(request.get_param_value("token"), token)) {
        return refusePage("open the address that kuv-studio printed, with its token");
      }
      return httplib::Server::HandlerResponse::Unhandled;
    }
    if (const std::string reason = foreignReason(request, origin()); !reason.empty()) {
      return refuse(403, reason);
    }
    if (isChange(request) && mediaType(request.get_header_value("Content-Type")) != kJson) {
      return refuse(415, "a change must be sent as application/json");
    }
    if (!carriesToken(request, token)) {
      return refuse(403, "open the address that kuv-studio printed, with its token");
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Errors httplib meets itself (no route, a body too large) get a message too.
  http.set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request&, httplib::Response& response) {
        if (!response.body.empty()) {
          return httplib::Server::HandlerResponse::Unhandled;
        }
        const char* message = response.status == 404   ? "no such path"
                              : response.status == 413 ? "the request body is larger than 64 KiB"
                                                       : "the request could not be read";
        answerError(response, response.status, message);
        return httplib::Server::HandlerResponse::Handled;
      }));
}

void StudioServer::State::routePage() {
  const auto serveFile = [](const std::string& path) {
    return [path](const httplib::Request&, httplib::Response& response) {
      const PageFile* file = findPageFile(path);
      response.set_content(file->bytes.data(), file->bytes.size(), std::string(file->type).c_str());
    };
  };
  // Routes are regular expressions: the points are escaped, so that only these names match.
  http.Get("/", serveFile("/"));
  http.Get(R"(/rules\.js)", serveFile("/rules.js"));
  http.Get(R"(/plots\.js)", serveFile("/plots.js"));
  http.Get(R"(/curves\.js)", serveFile("/curves.js"));
  http.Get(R"(/controls\.js)", serveFile("/controls.js"));
  http.Get(R"(/transport\.js)", serveFile("/transport.js"));
  http.Get(R"(/view\.js)", serveFile("/view.js"));
  http.Get(R"(/readout\.js)", serveFile("/readout.js"));
  http.Get(R"(/studio\.js)", serveFile("/studio.js"));
  http.Get(R"(/batch\.js)", serveFile("/batch.js"));
  http.Get(R"(/studio\.css)", serveFile("/studio.css"));
  http.Get(R"(/history\.js)", serveFile("/history.js"));
  http.Get(R"(/undo\.js)", serveFile("/undo.js"));
  http.Get(R"(/clipping\.js)", serveFile("/clipping.js"));
  http.Get(R"(/looks\.js)", serveFile("/looks.js"));
  http.Get(R"(/pictures\.js)", serveFile("/pictures.js"));
}

void StudioServer::State::routeApi() {
  http.Get("/api/state", [this](const httplib::Request&, httplib::Response& response) {
    guarded(response, [&] {
      const auto lock = engine.forRender();
      answerJson(response, encodeAnswer(describeStudio(studio)));
    });
  });
  http.Post("/api/render", [this](const httplib::Request& request, httplib::Response& response) {
    guarded(response, [&] {
      const RenderRequest decoded = decodeRenderRequest(requestBody(request));
      const auto lock = engine.forRender();
      const Rendered rendered = renderPreview(studio, decoded);
      response.set_content(framedRender(answerText(inPageText(encodeAnswer(rendered.meta))),
                                        rendered.after, rendered.before),
                           "application/octet-stream");
    });
  });
  http.Post("/api/readout", [this](const httplib::Request& request, httplib::Response& response) {
    guarded(response, [&] {
      const ReadoutRequest decoded = decodeReadoutRequest(requestBody(request));
      const auto lock = engine.forRender();
      answerJson(response, encodeAnswer(readPixels(studio, decoded)));
    });
  });
  http.Post("/api/sheet", [this](const httplib::Request& request, httplib::Response& response) {
    guarded(response, [&] {
      const SheetRequest decoded = decodeSheetRequest(requestBody(request));
      const auto lock = engine.forRender();
      const ContactSheet sheet = renderSheet(studio, decoded);
      response.set_content(framedRender(answerText(encodeAnswer(sheet)), sheetPixels(sheet), ""),
                           "application/octet-stream");
    });
  });
  http.Post("/api/thumbnail", [this](const httplib::Request& request, httplib::Response& response) {
    guarded(response, [&] {
      const ThumbnailRequest decoded = decodeThumbnailRequest(requestBody(request));
      const auto lock = engine.forRender();
      const std::shared_ptr<const Thumbnail> made = pictureThumbnail(studio, thumbnails, decoded);
      response.set_content(framedRender(answerText(encodeAnswer(*made)), made->pixels, ""),
                           "application/octet-stream");
    });
  });
  routeChange("/api/save", decodeSaveRequest, saveProcedure);
  routeChange("/api/apply", decodeWriteRequest, applySettings);
  routeChange("/api/export", decodeWriteRequest, exportLook);
  routeChange("/api/open", decodeOpenRequest, openPicture);
  routeChange("/api/export-png", decodeWriteRequest, exportPng);
  routeChange("/api/batch", decodeBatchRequest, startBatch);
  routeChange("/api/batch/stop", decodeBatchStopRequest, stopBatch);
  routeChange("/api/curve", decodeCurveSaveRequest, saveCurve);
  // Polled while a job runs: its answer holds at most kOutcomesPerStatus outcomes.
  http.Get("/api/batch", [this](const httplib::Request& request, httplib::Response& response) {
    guarded(response, [&] {
      const std::size_t from = decodeOutcomeIndex(request.get_param_value("from"));
      const auto lock = engine.forRender();
      answerJson(response, encodeAnswer(batchStatus(studio, from)));
    });
  });
}

// A change's body is decoded before it waits for the engine, as a render's is.
template <typename Request, typename Answer>
void StudioServer::State::routeChange(const char* path, Request (*decode)(const nlohmann::json&),
                                      Answer (*change)(Studio&, const Request&)) {
  http.Post(path,
            [this, decode, change](const httplib::Request& request, httplib::Response& response) {
              guarded(response, [&] {
                const Request decoded = decode(requestBody(request));
                const auto lock = engine.forChange();
                answerJson(response, encodeAnswer(change(studio, decoded)));
              });
            });
}

StudioServer::StudioServer(Studio& studio, std::string token, ServerLimits limits)
    : state_(std::make_unique<State>(studio, std::move(token), limits)) {
  state_->checkEveryRequest();
  state_->routePage();
  state_->routeApi();
}

// Defined here because deleting the State needs its complete type, which only this file has.
StudioServer::~StudioServer() = default;

// Port 0 lets the system pick a free port. Returns the port in use, or -1 on failure, and stores
// it for the Host check, which compares against the real number.
int StudioServer::bind(int port) {
  if (port == 0) {
    state_->port = state_->http.bind_to_any_port("127.0.0.1");
  } else {
    state_->port = state_->http.bind_to_port("127.0.0.1", port) ? port : -1;
  }
  return state_->port;
}

std::string StudioServer::answer(std::string_view received) {
  std::string answers;
  for (std::size_t count = 0; !received.empty(); ++count) {
    TakenRequest taken = takeRequest(received);
    if (taken.scan == Scan::kIncomplete) {
      break;  // as a client that leaves in the middle of a request
    }
    if (taken.scan != Scan::kComplete) {
      return answers + refusedAnswer(taken.scan);
    }
    received.remove_prefix(taken.consumed);
    const auto [answer, closed] = state_->http.answerOne(kNoSocket, std::move(taken.request),
                                                         count + 1 == kRequestsPerConnection);
    answers += answer;
    if (closed) {
      break;
    }
  }
  return answers;
}

bool StudioServer::serve() {
  const bool served = state_->http.listen_after_bind();
  // Set however the listening ended, even when it failed at once, so that a stop waiting for it to
  // begin does not wait for ever.
  state_->served = true;
  return served;
}

void StudioServer::stop() {
  // A stop asked for before the listening has begun would be lost: wait for it to begin.
  while (!state_->http.is_running() && !state_->served) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  state_->http.stopWaiting();
  state_->http.stop();
}

}  // namespace kuv::studio
