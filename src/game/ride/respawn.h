#pragma once
// On the player's bike: water ("Water" trigger volume) stops the jump measure and, unless a
// respawn already runs, puts the bike back at a spawn point drawn at random: a splash with the
// camera holding still for 1 s, the bike frozen for 2 s, then at the spawn point and moving again.

#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/ride/mission_complete.h"
#include "sdk/vehicle/vehicle_camera.h"

namespace game {

class Respawn : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Object>> spawnPoints;  // the first five are drawn
  engine::Ref<engine::Object> TextField;                 // shown while the bike is being respawned
  engine::Ref<engine::Object> splashSound;               // plays while shown
  engine::Ref<sdk::vehicle::VehicleCamera> camera;
  engine::Ref<engine::RigidBody> rb;
  engine::Ref<missionComplete> stayBool;
  int randomNum = 0;
  bool F1 = true;  // no respawn runs

  static void describe(engine::TypeBuilder<Respawn>& t) {
    t.field("spawnPoints", &Respawn::spawnPoints)
        .field("TextField", &Respawn::TextField)
        .field("splashSound", &Respawn::splashSound)
        .field("camera", &Respawn::camera)
        .field("rb", &Respawn::rb)
        .field("stayBool", &Respawn::stayBool)
        .field("randomNum", &Respawn::randomNum)
        .field("F1", &Respawn::F1);
  }
  void onStart() override;
  void onTriggerEnter(engine::Collider& other) override;
  engine::Sequence Respawning();

 private:
  void switchCamera(bool follow);
};

}  // namespace game
