#pragma once
// An engine with the physics components registered and a physics world, stepped one fixed step
// per frame.

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/physics/collider.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "support/engine_fixture.h"

namespace testing_support {

class PhysicsFixture : public EngineFixture {
 protected:
  PhysicsFixture() {
    engine::registerPhysicsComponents(eng().types());
    world_ = &eng().addSystem(std::make_unique<engine::PhysicsWorld>(eng()));
  }

  engine::PhysicsWorld& world() { return *world_; }
  // Runs `n` physics steps, one per frame.
  void steps(int n) { frames(n, eng().time().fixedStep()); }
  template <class T>
  T& component(const std::string& path) {
    engine::Object* o = obj(path);
    if (!o) throw std::runtime_error("no object " + path);
    T* c = o->getComponent<T>();
    if (!c) throw std::runtime_error("no such component on " + path);
    return *c;
  }
  engine::RigidBody& body(const std::string& path) { return component<engine::RigidBody>(path); }

 private:
  engine::PhysicsWorld* world_ = nullptr;
};

// Degrees between an object's up axis and the world's.
inline float tiltDegrees(const engine::Object& o) {
  const engine::Vec3 up = o.transform().up();
  return std::acos(std::clamp(up.y, -1.0f, 1.0f)) * engine::kRad2Deg;
}

}  // namespace testing_support
