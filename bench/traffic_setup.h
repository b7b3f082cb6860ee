#pragma once
// For the benchmarks: exactly `cars` traffic cars in the ride, one on the start of each of the
// road paths nearest the spawner, and the spawner's own passes switched off so that the number
// stays put while it is measured.

#include <algorithm>
#include <vector>

#include "engine/core/engine.h"
#include "game/traffic/traffic_system.h"
#include "sdk/city/traffic_car.h"
#include "sdk/city/waypoint_container.h"

namespace bench_traffic {

// Returns how many cars it placed (fewer only when the city has fewer paths).
inline int placeCars(engine::Engine& e, int cars) {
  auto* spawner = e.findFirst<game::TrafficSystem>();
  if (!spawner) return 0;
  spawner->setEnabled(false);
  if (engine::Object* old = e.find("CarContainer")) e.destroyImmediate(old);
  engine::Object* container = e.createObject("CarContainer");
  if (cars <= 0) return 0;
  const engine::Vec3 here = spawner->transform().position();
  auto paths = e.findAllComponents<sdk::city::WaypointContainer>();
  std::stable_sort(paths.begin(), paths.end(), [&](auto* a, auto* b) {
    return (a->waypointPosition(0) - here).sqrMagnitude() < (b->waypointPosition(0) - here).sqrMagnitude();
  });
  int placed = 0;
  for (auto* path : paths) {
    if (placed >= cars) break;
    engine::Object* model = spawner->IaCars[static_cast<size_t>(placed) % spawner->IaCars.size()].get();
    if (!model) continue;
    engine::Object* car = e.instantiate(*model, path->waypointPosition(0), path->waypointRotation(0));
    if (!car) continue;
    car->setParent(container, true);
    if (auto* driver = car->getComponent<sdk::city::TrafficCar>()) driver->path = &path->object();
    ++placed;
  }
  return placed;
}

}  // namespace bench_traffic
