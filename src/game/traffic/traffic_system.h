#pragma once
// The traffic spawner: keeps the roads around its object (the player's bike) filled with traffic
// cars. On creation it places a car at the start of every road path within
// `spawnDistanceFromPlayer` (a second one 40 % along a first stretch longer than 50 m when the
// traffic is intense); every 5 s it removes the cars that have fallen outside that radius and,
// once more than half as many as the container holds have gone since the last batch, places a
// fresh one. It also picks which of the two road-marking sets shows.

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/field_codecs.h"
#include "engine/core/type_registry.h"

namespace game {

class TrafficSystem : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Object>> IaCars;
  bool intenseTraffic = false;
  int spawnDistanceFromPlayer = 100;
  float timer = 0;
  // Cars removed since the last reset, one count for every spawner.
  static int count;
  engine::TransformRef CarContainer;

  static void describe(engine::TypeBuilder<TrafficSystem>& t) {
    t.field("IaCars", &TrafficSystem::IaCars)
        .field("intenseTraffic", &TrafficSystem::intenseTraffic)
        .field("spawnDistanceFromPlayer", &TrafficSystem::spawnDistanceFromPlayer)
        .property("timer", &TrafficSystem::timer)
        .property("count", [](const TrafficSystem&) { return TrafficSystem::count; })
        .property("CarContainer", &TrafficSystem::CarContainer)
        .method("LoadCars", &TrafficSystem::LoadCars)
        .method("InverseCarDirection", &TrafficSystem::InverseCarDirection);
  }

  void onCreate() override;
  void onPhysicsStep() override;

  void LoadCars(bool intenseTraffic);
  int DestroyDistantCars(engine::Transform& carContainer);
  void InverseCarDirection(bool actualside);

 private:
  void placeCar(engine::Object& container, engine::Vec3 at, engine::Quat rotation, int& tally);
};

}  // namespace game
