#include "game/world/spinner.h"

#include <cmath>

namespace game {

void Spinner::onStart() { home_ = transform().localRotation(); }

void Spinner::onFrame() {
  if (axis.sqrMagnitude() < 1e-12f) return;
  angle_ = std::fmod(angle_ + degreesPerSecond * engine().time().frameTime(), 360.0f);
  // From the placed rotation each frame, rather than step by step, so no drift builds up.
  transform().setLocalRotation(home_ * engine::Quat::angleAxis(angle_, axis));
}

}  // namespace game
