// The studio's routes, and the checks every request passes before it reaches one.
#include "studio/studio_server.h"

#include <httplib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <shared_mutex>
#include <thread>
#include <utility>

#include "run_end.h"
#include "studio/studio_engine.h"
#include "studio/studio_page.h"

namespace kuv::studio {
namespace {

constexpr char kCookieName[] = "kuv_studio";
constexpr char kJson[] = "application/json";

// Equal in length and bytes, in a time that does not tell how many leading bytes matched.
bool sameToken(const std::string& given, const std::string& token) {
  if (given.size() != token.size()) {
    return false;
  }
  unsigned difference = 0;
  for (std::size_t i = 0; i < token.size(); ++i) {
    difference |= static_cast<unsigned>(static_cast<unsigned char>(given[i]) ^
                                        static_cast<unsigned char>(token[i]));
  }
  return difference == 0;
}

// The value of the studio's cookie in a Cookie header ("a=1; kuv_studio=T"), or "".
std::string cookieToken(const std::string& header) {
  const std::string name = std::string(kCookieName) + "=";
  std::size_t at = 0;
  while (at < header.size()) {
    const std::size_t end = std::min(header.find(';', at), header.size());
    std::size_t start = header.find_first_not_of(' ', at);
    if (start < end && header.compare(start, name.size(), name) == 0) {
      start += name.size();
      return header.substr(start, end - start);
    }
    at = end + 1;
  }
  return "";
}

bool carriesToken(const httplib::Request& request, const std::string& token) {
  if (request.has_param("token") && sameToken(request.get_param_value("token"), token)) {
    return true;
  }
  if (request.has_header("X-Kuv-Token") &&
      sameToken(request.get_header_value("X-Kuv-Token"), token)) {
    return true;
  }
  for (std::size_t i = 0; i < request.get_header_value_count("Cookie"); ++i) {
    if (sameToken(cookieToken(request.get_header_value("Cookie", i)), token)) {
      return true;
    }
  }
  return false;
}

// A page served under another name (a rebound DNS name) sends that name as its Host.
bool namesLoopback(const httplib::Request& request, int port) {
  if (request.get_header_value_count("Host") != 1) {
    return false;
  }
  const std::string host = request.get_header_value("Host");
  const std::string suffix = ":" + std::to_string(port);
  return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
}

void answerError(httplib::Response& response, int status, const std::string& message) {
  response.status = status;
  const nlohmann::json body = {{"error", message}};
  response.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), kJson);
}

void answerJson(httplib::Response& response, const nlohmann::json& body) {
  response.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), kJson);
}

// A console line of kuv without its bell and line end, for a JSON message.
std::string plainLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.pop_back();
  }
  if (!text.empty() && text.front() == '\a') {
    text.erase(0, 1);
  }
  return text;
}

nlohmann::json requestBody(const httplib::Request& request) {
  nlohmann::json body = nlohmann::json::parse(request.body);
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
    answerError(response, 422, plainLine(end.message));
  } catch (const std::bad_alloc&) {
    answerError(response, 503, "not enough memory");
  } catch (const std::exception& error) {
    answerError(response, 500, error.what());
  }
}

}  // namespace

std::string makeToken() {
  std::random_device source;
  std::string token;
  for (int word = 0; word < 4; ++word) {
    const std::uint32_t bits = source();
    for (int shift = 28; shift >= 0; shift -= 4) {
      token += "0123456789abcdef"[(bits >> static_cast<unsigned>(shift)) & 0xfU];
    }
  }
  return token;
}

std::string framedRender(const std::string& meta, const std::string& after,
                         const std::string& before) {
  const auto length = static_cast<std::uint32_t>(meta.size());
  std::string body;
  body.reserve(4 + meta.size() + after.size() + before.size());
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
  httplib::Server http;
  std::shared_mutex engine;  // renders share it; save, apply and open hold it alone
  std::atomic<bool> served = false;

  State(Studio& opened, std::string secret) : studio(opened), token(std::move(secret)) {}
  void checkEveryRequest();
  void routePage();
  void routeApi();
};

void StudioServer::State::checkEveryRequest() {
  http.set_payload_max_length(kBodyLimit);
  http.set_keep_alive_timeout(2);
  http.set_keep_alive_max_count(1000);
  http.set_default_headers({{"Cache-Control", "no-store"},
                            {"X-Content-Type-Options", "nosniff"},
                            {"X-Frame-Options", "DENY"},
                            {"Referrer-Policy", "no-referrer"},
                            {"Content-Security-Policy",
                             "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'; "
                             "base-uri 'none'; form-action 'none'"}});
  http.set_pre_routing_handler(
      [this](const httplib::Request& request, httplib::Response& response) {
        if (!namesLoopback(request, port)) {
          response.status = 403;
          response.set_content("403: the Host header must be 127.0.0.1:" + std::to_string(port) +
                                   " or localhost:" + std::to_string(port) + "\n",
                               "text/plain");
          return httplib::Server::HandlerResponse::Handled;
        }
        if (!carriesToken(request, token)) {
          response.status = 403;
          response.set_content("403: open the address that kuv-studio printed, with its token\n",
                               "text/plain");
          return httplib::Server::HandlerResponse::Handled;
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
  http.Get("/", [this, page = serveFile("/")](const httplib::Request& request,
                                              httplib::Response& response) {
    response.set_header("Set-Cookie", std::string(kCookieName) + "=" + token +
                                          "; HttpOnly; SameSite=Strict; Path=/");
    page(request, response);
  });
  // Routes are regular expressions: the points are escaped, so that only these names match.
  http.Get(R"(/studio\.js)", serveFile("/studio.js"));
  http.Get(R"(/studio\.css)", serveFile("/studio.css"));
}

void StudioServer::State::routeApi() {
  http.Get("/api/state", [this](const httplib::Request&, httplib::Response& response) {
    guarded(response, [&] {
      const std::shared_lock lock(engine);
      answerJson(response, describeStudio(studio));
    });
  });
  http.Post("/api/render", [this](const httplib::Request& request, httplib::Response& response) {
    guarded(response, [&] {
      const nlohmann::json body = requestBody(request);
      const std::shared_lock lock(engine);
      const Rendered rendered = renderPreview(studio, body);
      const std::string meta =
          rendered.meta.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      response.set_content(framedRender(meta, rendered.after, rendered.before),
                           "application/octet-stream");
    });
  });
  using Change = nlohmann::json (*)(Studio&, const nlohmann::json&);
  const std::array<std::pair<const char*, Change>, 4> changes = {{{"/api/save", saveProcedure},
                                                                  {"/api/apply", applySettings},
                                                                  {"/api/export", exportLook},
                                                                  {"/api/open", openPicture}}};
  for (const auto& [path, change] : changes) {
    http.Post(path, [this, change = change](const httplib::Request& request,
                                            httplib::Response& response) {
      guarded(response, [&] {
        const nlohmann::json body = requestBody(request);
        const std::unique_lock lock(engine);
        answerJson(response, change(studio, body));
      });
    });
  }
}

StudioServer::StudioServer(Studio& studio, std::string token)
    : state_(std::make_unique<State>(studio, std::move(token))) {
  state_->checkEveryRequest();
  state_->routePage();
  state_->routeApi();
}

StudioServer::~StudioServer() = default;

int StudioServer::bind(int port) {
  if (port == 0) {
    state_->port = state_->http.bind_to_any_port("127.0.0.1");
  } else {
    state_->port = state_->http.bind_to_port("127.0.0.1", port) ? port : -1;
  }
  return state_->port;
}

bool StudioServer::serve() {
  const bool served = state_->http.listen_after_bind();
  state_->served = true;
  return served;
}

void StudioServer::stop() {
  // A stop asked for before the listening has begun would be lost: wait for it to begin.
  while (!state_->http.is_running() && !state_->served) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  state_->http.stop();
}

}  // namespace kuv::studio
