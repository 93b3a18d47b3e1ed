// One of the studio's kRendersAtOnce places for computing pixels, held while it lives.
#pragma once

#include "studio/studio_engine.h"

namespace kuv::studio {

class RenderSlot {
 public:
  explicit RenderSlot(const Studio& studio) : studio_(studio) { studio_.renderSlots.acquire(); }
  ~RenderSlot() { studio_.renderSlots.release(); }
  RenderSlot(const RenderSlot&) = delete;
  RenderSlot& operator=(const RenderSlot&) = delete;

 private:
  const Studio& studio_;
};

}  // namespace kuv::studio
