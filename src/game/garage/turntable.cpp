#include "game/garage/turntable.h"

namespace game {

void Turntable::onFrame() {
  // Scaled time, so that a paused game stops the display too.
  const float step = speed * engine().time().frameTime();
  if (step == 0) return;
  engine::Transform& t = transform();
  t.setLocalRotation((t.localRotation() * engine::Quat::angleAxis(step, engine::Vec3::up())).normalized());
}

}  // namespace game
