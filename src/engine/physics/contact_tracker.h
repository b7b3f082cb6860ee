#pragma once
// Internal to the physics module: turns Bullet's contact manifolds into trigger and collision
// events for components.
//
// A pair of Bullet objects touches when one of its contact points is closer than a hair (solid
// pairs) or actually overlaps (trigger pairs: a manifold of a sensor lists points for bounding-box
// neighbours too, so only penetrating points count). Trigger pairs report enter on the first step
// they touch, stay on each later one and exit on the first step they do not; solid pairs report a
// collision on the first step they touch. Each event goes to the components of both sides: the
// collider's object and, when different, the object of the rigid body it moves with. A compound
// body counts as one side, so it enters and leaves a trigger once however many of its colliders
// cross it. Objects that leave the world drop their pairs without an exit.

#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/physics/bullet_bridge.h"

namespace engine {
class Engine;
}

namespace engine::physics_detail {

class ContactTracker {
 public:
  // Reads the manifolds after a step and queues the events it finds.
  void collect(btDispatcher& dispatcher);
  // Delivers the queued events; a component that throws is reported and the rest still run.
  void dispatch(Engine& engine);
  // Drops every pair with this Bullet object, which is about to go.
  void forget(const Handle* handle);

 private:
  enum class Kind { Enter, Stay, Exit, Collision };
  struct Pair {
    const Handle* a = nullptr;
    const Handle* b = nullptr;
    Ref<Collider> colliderA, colliderB;
    bool trigger = false;
    bool seen = false;
  };
  struct Event {
    Kind kind = Kind::Enter;
    Ref<Object> receiver;
    Ref<Collider> other;
    Ref<RigidBody> otherBody;
    Vec3 point, normal, relativeVelocity;
    float impulse = 0;
  };
  void queue(Kind kind, const Handle& side, Collider* own, Collider* other, const Handle& otherSide, Vec3 point,
             Vec3 normal, Vec3 relativeVelocity, float impulse = 0);

  std::vector<Pair> pairs_;
  std::vector<Event> events_;
};

}  // namespace engine::physics_detail
