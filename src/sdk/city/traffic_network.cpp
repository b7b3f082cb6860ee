#include "sdk/city/traffic_network.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/physics/collider.h"
#include "sdk/city/saic_brake_zone.h"
#include "sdk/city/traffic_car.h"

namespace sdk::city {

using engine::Vec3;

namespace {

// Seconds a car holding a crossing may stand before the others stop waiting for it.
constexpr float kStaleClaim = 5;
// Junction centres closer than this are one junction.
constexpr float kSameJunction = 3;

// Two movements whose curves come this near (centre lines) would meet: two cars' widths and room.
constexpr float kConflict = 3.6f;
// How far back from the start of a shared exit lane two movements merge rather than cross.
constexpr float kMerge = 6;

float flatDistance(Vec3 a, Vec3 b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

TrafficNetwork& TrafficNetwork::of(engine::Engine& engine) {
  if (auto* n = engine.system<TrafficNetwork>()) return *n;
  return engine.addSystem(std::make_unique<TrafficNetwork>(engine));
}

void TrafficNetwork::join(TrafficCar& car) {
  if (std::find(cars_.begin(), cars_.end(), &car) == cars_.end()) cars_.push_back(&car);
}

void TrafficNetwork::leave(TrafficCar& car) {
  release(car);
  std::erase(cars_, &car);
}

const TrafficCar* TrafficNetwork::crossingHolder(const TrafficCar& car, const Movement& m) const {
  if (m.curve.empty()) return nullptr;
  for (const Claim& other : claims_) {
    if (other.car == &car || other.movement.curve.empty()) continue;
    const Vec3 d = other.movement.centre - m.centre;
    if (d.x * d.x + d.z * d.z > kSameJunction * kSameJunction) continue;
    if (other.car->stillFor() > kStaleClaim) continue;
    // Cars coming in the same way follow one another, as they do on the lane.
    if (engine::dot(other.movement.in, m.in) > 0.9f && flatDistance(other.movement.curve.front(), m.curve.front()) < 1)
      continue;
    // Movements into the same lane merge where they end: there the later car follows the
    // earlier one, as on the lane; only where the curves meet before that do they conflict.
    const Vec3 exit = m.curve.back();
    const bool sameExit = flatDistance(exit, other.movement.curve.back()) < 1;
    for (const Vec3& a : m.curve)
      for (const Vec3& b : other.movement.curve)
        if (flatDistance(a, b) < kConflict &&
            !(sameExit && flatDistance(a, exit) < kMerge && flatDistance(b, exit) < kMerge))
          return other.car;
  }
  return nullptr;
}

void TrafficNetwork::claim(const TrafficCar& car, const Movement& m) {
  release(car);
  claims_.push_back({&car, m});
}

void TrafficNetwork::release(const TrafficCar& car) {
  std::erase_if(claims_, [&](const Claim& c) { return c.car == &car; });
}

void TrafficNetwork::refreshZones() {
  zonesVersion_ = engine_.structureVersion();
  zones_.clear();
  for (SAICBrakeZone* zone : engine_.findAllComponents<SAICBrakeZone>()) {
    const auto* box = zone->object().getComponent<engine::BoxCollider>();
    if (!box) continue;
    Zone z;
    z.toLocal = zone->transform().localToWorldMatrix().inverse();
    z.centre = box->center;
    z.half = box->size * 0.5f;
    z.speed = zone->targetSpeed / 3.6f;
    zones_.push_back(z);
  }
}

float TrafficNetwork::zoneSpeed(Vec3 point) {
  if (zonesVersion_ != engine_.structureVersion()) refreshZones();
  float speed = std::numeric_limits<float>::infinity();
  for (const Zone& z : zones_) {
    const Vec3 p = z.toLocal.transformPoint(point) - z.centre;
    if (std::fabs(p.x) <= z.half.x && std::fabs(p.y) <= z.half.y && std::fabs(p.z) <= z.half.z)
      speed = std::min(speed, z.speed);
  }
  return speed;
}

engine::Object* TrafficNetwork::player() {
  if (playerVersion_ != engine_.structureVersion()) {
    playerVersion_ = engine_.structureVersion();
    player_ = engine_.findWithTag("Player");
  }
  return player_.get();
}

}  // namespace sdk::city
