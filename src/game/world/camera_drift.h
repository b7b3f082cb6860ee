#pragma once
// A slow, looping sway of a camera about where the scene put it, always looking at one point:
// keeps a still backdrop alive behind a menu.

#include "engine/core/engine.h"

namespace game {

class CameraDrift : public engine::Component {
 public:
  engine::Vec3 amplitude{1, 0.2f, 0.5f};  // metres of sway on each world axis
  float period = 24;                      // seconds for one loop
  engine::Vec3 target;                    // the world point the camera keeps looking at

  static void describe(engine::TypeBuilder<CameraDrift>& t) {
    t.field("amplitude", &CameraDrift::amplitude)
        .field("period", &CameraDrift::period)
        .field("target", &CameraDrift::target);
  }
  void onStart() override;
  void onFrame() override;

 private:
  engine::Vec3 home_;
  float elapsed_ = 0;
};

}  // namespace game
