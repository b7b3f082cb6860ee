/*
 * Fills the roads near its object with cars, in batches under one CarContainer object. onCreate
 * clears any old container and places the first batch; onPhysicsStep then calls LoadCars every 5
 * s, which removes distant cars and decides whether enough have gone for another batch. The static
 * count carries removals over from pass to pass until a new batch resets it.
 */
#include "game/traffic/traffic_system.h"

#include <stdexcept>
#include <string>

#include "sdk/city/traffic_car.h"
#include "sdk/city/waypoint_container.h"

namespace game {

int TrafficSystem::count = 0;

namespace {

constexpr float kPassSeconds = 5;
constexpr float kLongStretch = 50;
constexpr float kSecondCarAt = 0.4f;

}  // namespace

void TrafficSystem::onCreate() {
  // Removed at once, so that the find in LoadCars misses it and takes the branch that fills a new
  // container without the removal test.
  if (engine::Object* old = engine().find("CarContainer")) engine().destroyImmediate(old);
  timer = 0;
  count = 0;
  if (engine().find("RoadMark") && engine().find("RoadMarkRev")) InverseCarDirection(true);
  LoadCars(intenseTraffic);
}

void TrafficSystem::onPhysicsStep() {
  timer += engine().time().fixedStep();
  if (timer >= kPassSeconds) {
    LoadCars(intenseTraffic);
    timer = 0;
  }
}

void TrafficSystem::LoadCars(bool intense) {
  engine::Object* container = engine().find("CarContainer");
  if (!container) {
    container = engine().createObject("CarContainer");
    CarContainer = container;
  } else {
    CarContainer = container;
    // A running total since the last batch, not this pass alone. If 4 of 12 cars go, 4 is not over
    // 6 and nothing is placed; if 1 of the remaining 8 goes next, 5 is over 4 and a batch follows.
    const int removed = DestroyDistantCars(container->transform());
    // The cars just marked for removal still count among the children: they go at the frame's end.
    if (removed <= container->transform().childCount() / 2) {
      engine().log().info("returning");
      return;
    }
    count = 0;
  }

  const engine::Vec3 here = transform().position();
  const float radius = static_cast<float>(spawnDistanceFromPlayer);
  int tally = 0;
  for (auto* path : engine().findAllComponents<sdk::city::WaypointContainer>()) {
    const engine::Vec3 p0 = path->waypointPosition(0);
    const engine::Quat r0 = path->waypointRotation(0);
    // A path whose start lies outside the radius gets nothing, not even its second car.
    if ((p0 - here).magnitude() > radius) continue;
    placeCar(path->object(), p0, r0, tally);
    if (intense) {
      const engine::Vec3 p1 = path->waypointPosition(1);
      // A 60 m stretch gets its second car 24 m from the start, turned like the first; one of
      // exactly 50 m gets none.
      if ((p1 - p0).magnitude() > kLongStretch) placeCar(path->object(), p0 + (p1 - p0) * kSecondCarAt, r0, tally);
    }
  }
  engine().log().info(std::to_string(tally) + " vehicles were instantiated");
}

void TrafficSystem::placeCar(engine::Object& path, engine::Vec3 at, engine::Quat rotation, int& tally) {
  if (IaCars.empty()) throw std::runtime_error("TrafficSystem.IaCars holds no car model");
  const int pick = engine().random().range(0, static_cast<int>(IaCars.size()) - 1);
  engine::Object* model = IaCars[static_cast<size_t>(pick)].get();
  if (!model) throw std::runtime_error("TrafficSystem.IaCars element " + std::to_string(pick) + " is missing");
  engine::Object* car = engine().instantiate(*model, at, rotation);
  if (!car) throw std::runtime_error("TrafficSystem could not copy " + model->path());
  car->setParent(CarContainer.object(), true);
  if (auto* driver = car->getComponent<sdk::city::TrafficCar>()) driver->path = &path;
  ++tally;
}

// Destruction waits for the frame's end, so the child indices hold still during the loop.
int TrafficSystem::DestroyDistantCars(engine::Transform& carContainer) {
  const engine::Vec3 here = transform().position();
  const float radius = static_cast<float>(spawnDistanceFromPlayer);
  for (int i = 0; i < carContainer.childCount(); ++i) {
    engine::Transform* car = carContainer.child(i);
    if ((car->position() - here).magnitude() >= radius) {
      engine().destroy(&car->object());
      ++count;
    }
  }
  return count;
}

// True shows the RoadMark children and hides the RoadMarkRev ones, false the reverse. The sets are
// found by parent name, and a parent without its marking throws.
void TrafficSystem::InverseCarDirection(bool actualside) {
  auto show = [&](const char* setName, const char* childName, bool on) {
    for (engine::Object* set : engine().findAll(setName)) {
      engine::Object* marking = set->findChild(childName);
      if (!marking) throw std::runtime_error(set->path() + " has no child named " + childName);
      marking->setActive(on);
    }
  };
  show("Road-Mark", "RoadMark", actualside);
  show("Road-Mark-Rev", "RoadMarkRev", !actualside);
}

}  // namespace game
