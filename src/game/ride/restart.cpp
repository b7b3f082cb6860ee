#include "game/ride/restart.h"

namespace game {

void Restart::onTriggerEnter(engine::Collider& other) {
  if (!other.object().compareTag("Restart")) return;
  // No ad and nothing reset here: the reloaded scene starts the ride over.
  engine().loadScene(engine().activeScene()->buildIndex());
}

}  // namespace game
