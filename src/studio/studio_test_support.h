// What the studio's tests share.
#pragma once

#include <functional>
#include <string>

#include "studio/studio_refusal.h"

namespace kuv::studio {

// A refusal told as its status and message, "not refused" when the call went through.
inline std::string refusalOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const StudioRefusal& refusal) {
    return std::to_string(refusal.status) + " " + refusal.message;
  }
  return "not refused";
}

}  // namespace kuv::studio
