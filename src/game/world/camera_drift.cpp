#include "game/world/camera_drift.h"

#include <cmath>

namespace game {

void CameraDrift::onStart() {
  home_ = transform().position();
  transform().lookAt(target);
}

void CameraDrift::onFrame() {
  if (period <= 0) return;
  elapsed_ += engine().time().frameTime();
  const float phase = 2 * engine::kPi * std::fmod(elapsed_, period) / period;
  // x and z trace an ellipse while y bobs twice per loop, so the path never looks mechanical.
  const engine::Vec3 offset{amplitude.x * std::sin(phase), amplitude.y * std::sin(2 * phase),
                            amplitude.z * (std::cos(phase) - 1)};
  transform().setPosition(home_ + offset);
  transform().lookAt(target);
}

}  // namespace game
