// How the engine turns down a request: an HTTP status and a message for the person.
#pragma once

#include <string>

namespace kuv::studio {

// A request that is malformed or out of range; status is 400, 404, 409, 413 or 422.
struct StudioRefusal {
  int status;
  std::string message;
};

}  // namespace kuv::studio
