#pragma once
// A small ride for the objective tests: a weightless box bike tagged "Player" with every ride
// component, a street volume around the start, the HUD objects the components write, two sound
// objects, five spawn points and a camera switch, stepped one physics step per frame. The scene
// is named "GamePlay" so that a reload by build index comes back to it.

#include <string>

#include "engine/core/progress_store.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/widgets.h"
#include "game/game_fixture.h"
#include "game/ride/collecting_point.h"
#include "game/ride/mission_complete.h"
#include "game/ride/respawn.h"
#include "sdk/vehicle/vehicle_camera.h"
#include "sdk/vehicle/vehicle_damage.h"

namespace testing_support {

// `extraObjects`: more scene objects, each starting with a comma; `missionFields`: more fields of
// the bike's missionComplete, each starting with a comma.
inline std::string rideScene(const std::string& extraObjects = "", const std::string& missionFields = "") {
  return R"({"objects": [
    {"name": "Street", "tag": "Street", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [20, 4, 20]}]},
    {"name": "Hud", "children": [
      {"name": "Distance", "components": [{"type": "Text"}]},
      {"name": "Total", "components": [{"type": "Text"}]},
      {"name": "Best", "components": [{"type": "Text"}]},
      {"name": "Jump", "children": [{"name": "Text", "components": [{"type": "Text"}]}]},
      {"name": "Record", "children": [{"name": "Text", "components": [{"type": "Text"}]}]},
      {"name": "Keys", "components": [{"type": "Text"}]},
      {"name": "Respawn"}]},
    {"name": "KeySound"},
    {"name": "Splash"},
    {"name": "Spawns", "children": [
      {"name": "S0", "position": [300, 1, 0]}, {"name": "S1", "position": [300, 1, 20]},
      {"name": "S2", "position": [300, 1, 40]}, {"name": "S3", "position": [300, 1, 60]},
      {"name": "S4", "position": [300, 1, 80]}]},
    {"name": "ChaseCamera", "tag": "Camera", "components": [{"type": "VehicleCamera"}]},
    {"name": "Bike", "tag": "Player", "position": [0, 0.5, 0], "components": [
      {"type": "RigidBody", "mass": 200, "useGravity": false},
      {"type": "BoxCollider", "size": [0.4, 0.6, 1.6]},
      {"type": "VehicleDamage", "impactThreshold": 100},
      {"type": "VehicleInput"},
      {"type": "Repairing"},
      {"type": "missionComplete", "distanceTraveledText": "Hud/Distance", "TotalDistanceText": "Hud/Total",
       "jumpGameobject": "Hud/Jump", "jumpText": "Hud/Jump/Text", "bestjumpText": "Hud/Best",
       "recordGameobject": "Hud/Record", "bestJumpRecordText": "Hud/Record/Text")" +
         missionFields + R"(},
      {"type": "CollectingPoint", "Keystext": "Hud/Keys", "collectSound": "KeySound"},
      {"type": "Boost", "boostVel": 50},
      {"type": "Respawn", "spawnPoints": ["Spawns/S0", "Spawns/S1", "Spawns/S2", "Spawns/S3", "Spawns/S4"],
       "TextField": "Hud/Respawn", "splashSound": "Splash"},
      {"type": "Restart"}]})" +
         extraObjects + "]}";
}

// A trigger volume with a tag, centred at (x, y, z), 4 m on each side.
inline std::string volume(const std::string& name, const std::string& tag, float x, float y, float z) {
  return R"(, {"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": [)" + std::to_string(x) + ", " +
         std::to_string(y) + ", " + std::to_string(z) +
         R"(], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4]}]})";
}

class RideFixture : public GameFixture {
 protected:
  void loadRide(const std::string& extraObjects = "", const std::string& missionFields = "") {
    loadSceneJson(rideScene(extraObjects, missionFields), "GamePlay");
  }
  // Frames of exactly one fixed step each.
  void step(int n = 1) { frames(n, eng().time().fixedStep()); }
  // Game seconds in whole steps.
  void stepSeconds(float seconds) { step(static_cast<int>(seconds / eng().time().fixedStep() + 0.5f)); }

  engine::Object& bike() { return *obj("Bike"); }
  engine::RigidBody& body() { return *bike().getComponent<engine::RigidBody>(); }
  game::missionComplete& mission() { return *bike().getComponent<game::missionComplete>(); }
  game::CollectingPoint& keys() { return *bike().getComponent<game::CollectingPoint>(); }
  game::Respawn& respawn() { return *bike().getComponent<game::Respawn>(); }
  sdk::vehicle::VehicleDamage& damage() { return *bike().getComponent<sdk::vehicle::VehicleDamage>(); }
  sdk::vehicle::VehicleCamera& cameraSwitch() {
    return *obj("ChaseCamera")->getComponent<sdk::vehicle::VehicleCamera>();
  }
  std::string text(const std::string& path) { return obj(path)->getComponent<engine::Text>()->text; }
  bool shown(const std::string& path) { return obj(path)->activeSelf(); }
  void moveBike(engine::Vec3 to) { bike().transform().setPosition(to); }
  engine::Vec3 bikeAt() { return bike().transform().position(); }
};

}  // namespace testing_support
