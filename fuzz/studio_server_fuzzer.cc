// The studio's server fed raw bytes as a connection would send them: request heads and bodies,
// whole, chunked, cut short or one after another. A taken request keeps to the bounds and reads
// back as itself; every answer is one HTTP answer, and nothing but those comes back. The token
// is one the input cannot know, so that no input reaches the engine's writes: the front, the
// checks before routing and the page are what is fuzzed here (the engine's decoding has a
// fuzzer of its own).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "studio/request_head.h"
#include "studio/studio_engine.h"
#include "studio/studio_server.h"

namespace kuv::fuzz {
namespace {

void checkTaken(std::string_view bytes) {
  const studio::TakenRequest taken = studio::takeRequest(bytes);
  if (taken.scan != studio::Scan::kComplete) {
    return;
  }
  if (taken.consumed == 0 || taken.consumed > bytes.size()) {
    finding("a request took no bytes, or more than were received");
  }
  if (taken.request.size() > studio::kHeadLimit + 40 + studio::kBodyLimit) {
    finding("a taken request is larger than its bounds");
  }
  const studio::TakenRequest again = studio::takeRequest(taken.request);
  if (again.scan != studio::Scan::kComplete || again.request != taken.request ||
      again.consumed != taken.request.size()) {
    finding("a taken request does not read back as itself");
  }
}

void checkAnswers(studio::StudioServer& server, std::string_view bytes) {
  const std::string answers = server.answer(bytes);
  if (!answers.empty() && answers.rfind("HTTP/1.1 ", 0) != 0) {
    finding("the answer does not begin as an HTTP answer");
  }
  if (answers.find("Set-Cookie") != std::string::npos) {
    finding("an answer sets a cookie");
  }
}

}  // namespace
}  // namespace kuv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const kuv::fuzz::ScratchFolder folder;
  static const std::unique_ptr<kuv::studio::Studio> studio = kuv::studio::openStudio({});
  static kuv::studio::StudioServer server(*studio, kuv::studio::makeToken());
  const std::string_view bytes = kuv::fuzz::bytesOf(data, size);
  kuv::fuzz::checkTaken(bytes);
  kuv::fuzz::checkAnswers(server, bytes);
  return 0;
}
