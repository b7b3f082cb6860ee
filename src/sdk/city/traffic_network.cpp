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

// Grows the box `lo`…`hi` (in `body`'s frame) by a collider's shape: its own box's corners, or a
// mesh's vertices.
void addShape(const engine::Transform& body, const engine::Collider& c, Vec3& lo, Vec3& hi, bool& any) {
  const engine::Transform& t = c.object().transform();
  auto add = [&](Vec3 world) {
    const Vec3 p = body.inverseTransformPoint(world);
    lo = any ? Vec3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)} : p;
    hi = any ? Vec3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)} : p;
    any = true;
  };
  if (const auto* mesh = dynamic_cast<const engine::MeshCollider*>(&c)) {
    for (const Vec3& v : mesh->vertices) add(t.transformPoint(v));
    return;
  }
  Vec3 half;
  if (const auto* box = dynamic_cast<const engine::BoxCollider*>(&c)) {
    half = box->size * 0.5f;
  } else if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(&c)) {
    half = {sphere->radius, sphere->radius, sphere->radius};
  } else if (const auto* capsule = dynamic_cast<const engine::CapsuleCollider*>(&c)) {
    half = {capsule->radius, capsule->radius, capsule->radius};
    const float along = std::max(capsule->radius, capsule->height * 0.5f);
    if (capsule->direction == 0) half.x = along;
    else if (capsule->direction == 2) half.z = along;
    else half.y = along;
  } else {
    return;
  }
  for (int i = 0; i < 8; ++i)
    add(t.transformPoint(c.center +
                         Vec3{i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z}));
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

void TrafficNetwork::refreshLooseBodies() {
  looseShapes_.clear();
  for (engine::RigidBody* rb : engine_.findAllComponents<engine::RigidBody>()) {
    engine::Object& o = rb->object();
    if (!rb->enabled() || !o.activeInHierarchy() || o.getComponent<TrafficCar>()) continue;
    LooseShape shape;
    shape.body = rb;
    for (engine::Object* up = o.parent(); up && !shape.partOf; up = up->parent())
      shape.partOf = up->getComponent<TrafficCar>();
    // Its solid colliders, down to the next body.
    Vec3 lo, hi;
    bool any = false;
    std::vector<engine::Object*> todo{&o};
    while (!todo.empty()) {
      engine::Object* at = todo.back();
      todo.pop_back();
      if (at != &o && at->getComponent<engine::RigidBody>()) continue;
      for (const auto* c : at->getComponents<engine::Collider>())
        if (c->enabled() && !c->isTrigger) addShape(o.transform(), *c, lo, hi, any);
      todo.insert(todo.end(), at->children().begin(), at->children().end());
    }
    if (!any) continue;
    shape.centre = (lo + hi) * 0.5f;
    shape.half = (hi - lo) * 0.5f;
    looseShapes_.push_back(std::move(shape));
  }
}

const std::vector<TrafficNetwork::LooseBody>& TrafficNetwork::looseBodies() {
  if (looseVersion_ != engine_.structureVersion()) {
    looseVersion_ = engine_.structureVersion();
    refreshLooseBodies();
    looseStep_ = std::numeric_limits<uint64_t>::max();
  }
  if (looseStep_ == engine_.time().physicsStepCount()) return loose_;
  looseStep_ = engine_.time().physicsStepCount();
  loose_.clear();
  engine::Object* playerObject = player();
  for (const LooseShape& shape : looseShapes_) {
    engine::RigidBody* rb = shape.body.get();
    // Kinematic bodies are driven along their own ways; a body that is solid to no other body is
    // nothing a car could run into.
    if (!rb || rb->isKinematic() || !rb->solidToBodies()) continue;
    const engine::Transform& t = rb->transform();
    const engine::Quat r = t.rotation();
    const Vec3 scale = t.lossyScale();
    LooseBody b;
    b.body = rb;
    b.partOf = shape.partOf;
    b.player = &rb->object() == playerObject;
    b.centre = t.transformPoint(shape.centre);
    b.axes[0] = r * Vec3{shape.half.x * std::fabs(scale.x), 0, 0};
    b.axes[1] = r * Vec3{0, shape.half.y * std::fabs(scale.y), 0};
    b.axes[2] = r * Vec3{0, 0, shape.half.z * std::fabs(scale.z)};
    loose_.push_back(b);
  }
  return loose_;
}

engine::Object* TrafficNetwork::player() {
  if (playerVersion_ != engine_.structureVersion()) {
    playerVersion_ = engine_.structureVersion();
    player_ = engine_.findWithTag("Player");
  }
  return player_.get();
}

}  // namespace sdk::city
