/*
 * Hands the tagged bike to the camera beside it, or logs which of the two is missing and leaves
 * the target alone.
 */
#include "game/bike/player_target.h"

#include "game/bike/helicopter_camera.h"

namespace game {

void PlayerTarget::onStart() {
  auto* camera = object().getComponent<HelicopterCamera>();
  engine::Object* player = engine().findWithTag(tag);
  if (!camera || !player) {
    engine().log().info("PlayerTarget on " + object().path() + ": " +
                        (camera ? "no active object tagged \"" + tag + "\"" : std::string("no HelicopterCamera")));
    return;
  }
  camera->PrimaryTarget = player;
}

}  // namespace game
