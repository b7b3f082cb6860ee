/*
 * Runs the respawn after the bike enters water, as one timed sequence of splash, freeze, move and
 * release. F1 is the lock that keeps a second sequence from starting, and the camera is switched
 * off at the start and on again at the end.
 */
#include "game/ride/respawn.h"

#include "engine/core/format.h"
#include "game/ride/ride_display.h"

namespace game {

void Respawn::onStart() {
  F1 = true;
  ride_display::show(TextField, false);
  // A scene without a camera switch (a proving ground) respawns with the camera as it is.
  engine::Object* cameraObject = engine().findWithTag("Camera");
  camera = cameraObject ? cameraObject->getComponent<sdk::vehicle::VehicleCamera>() : nullptr;
  engine::Object* player = engine().findWithTag("Player");
  rb = player ? player->getComponent<engine::RigidBody>() : nullptr;
  stayBool = player ? player->getComponent<missionComplete>() : nullptr;
  ride_display::show(splashSound, false);
}

void Respawn::onTriggerEnter(engine::Collider& other) {
  if (!other.object().compareTag("Water")) return;
  ride_display::show(TextField, true);
  // From here jumpStep in missionComplete returns early, until the bike next leaves a street
  // volume.
  if (stayBool) stayBool->stay = true;
  if (F1) {
    startSequence(Respawning());
    F1 = false;
  }
}

engine::Sequence Respawn::Respawning() {
  ride_display::show(splashSound, true);
  switchCamera(false);
  co_await engine::waitSeconds(1);
  ride_display::show(splashSound, false);
  // Kinematic, the body is not moved by forces or gravity during the wait and the move.
  rb->setKinematic(true);
  co_await engine::waitSeconds(2);
  ride_display::show(TextField, false);
  randomNum = engine().random().range(0, 4);
  const auto index = static_cast<size_t>(randomNum);
  // With a short list or an empty entry the bike stays where it is, and the steps below still
  // release it.
  if (index < spawnPoints.size() && spawnPoints[index])
    transform().setPosition(spawnPoints[index]->transform().position());
  else
    engine().log().error("Respawn on " + object().path() + ": no spawn point " + engine::formatInt(randomNum) +
                         " (the scene must give five)");
  // Cleared only after the move, so water touched during the sequence cannot start another.
  F1 = true;
  rb->setKinematic(false);
  switchCamera(true);
}

void Respawn::switchCamera(bool follow) {
  if (sdk::vehicle::VehicleCamera* c = camera.get()) c->setEnabled(follow);
}

}  // namespace game
