#pragma once
// Spins its object about its own up axis at a steady rate: the garage's rider podium, on which
// each outfit shows from all sides.

#include "engine/core/engine.h"

namespace game {

class Turntable : public engine::Component {
 public:
  float speed = 20;  // degrees per second; negative turns the other way

  static void describe(engine::TypeBuilder<Turntable>& t) { t.field("speed", &Turntable::speed); }
  void onFrame() override;
};

}  // namespace game
