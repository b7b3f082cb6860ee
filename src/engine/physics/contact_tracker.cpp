/*
 * Compares the contact manifolds Bullet holds after a step with the pairs remembered from earlier
 * steps and turns the differences into events. collect() marks the pairs it meets again, adds new
 * ones and drops those left unmarked, while queue() addresses each side's event to its receivers.
 * Delivery is left to dispatch(), so no component code runs while manifolds and pairs are being
 * walked. Pairs hold raw Handle pointers, so forget() must run before a handle goes; events hold
 * Refs, which are checked again at delivery.
 */
#include "engine/physics/contact_tracker.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace engine::physics_detail {

namespace {

// Resting solid contacts hover around zero distance; anything nearer than this, or any point the
// solver pushed on, is a touch.
constexpr float kSolidTouch = 0.005f;

// A side's velocity at `point` as the step began: a rigid body's from its record, anything else
// (static, or a kinematic trigger) from Bullet.
Vec3 velocityAt(const Handle& h, const btCollisionObject* o, const btVector3& point) {
  // The solver has already changed Bullet's velocities by the time contacts are read, so the speed
  // of the hit has to come from the values recorded for the step.
  if (h.kind == Handle::Kind::Body && h.body) {
    if (const BodyRecord* rec = h.body->bindingInternal().record)
      return toVec3(rec->stepLinear + rec->stepAngular.cross(point - rec->stepCenter));
  }
  const btRigidBody* body = btRigidBody::upcast(o);
  if (!body) return {};
  return toVec3(body->getVelocityInLocalPoint(point - body->getCenterOfMassPosition()));
}

}  // namespace

void ContactTracker::collect(btDispatcher& dispatcher) {
  // A pair still unmarked after the manifold loop has stopped touching.
  for (auto& p : pairs_) p.seen = false;

  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int contacts = m->getNumContacts();
    if (contacts == 0) continue;
    const Handle* h0 = handleOf(m->getBody0());
    const Handle* h1 = handleOf(m->getBody1());
    if (!h0 || !h1) continue;
    const bool trigger = h0->isTrigger() || h1->isTrigger();

    // The smallest distance wins, negative meaning overlap: of solid points at 0.002, -0.01 and
    // 0.02 the second is chosen. At 0.002 a solid pair touches but a trigger pair does not.
    int deepest = -1;
    for (int k = 0; k < contacts; ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      const bool touching =
          trigger ? pt.getDistance() < 0 : (pt.getDistance() < kSolidTouch || pt.getAppliedImpulse() > 0);
      if (touching && (deepest < 0 || pt.getDistance() < m->getContactPoint(deepest).getDistance())) deepest = k;
    }
    if (deepest < 0) continue;

    // Bullet may list the two bodies in either order; sorting the pointers gives the pair one key.
    // h0 and h1 keep the manifold's order, which the point indices and the normal below depend on.
    const Handle* a = std::min(h0, h1);
    const Handle* b = std::max(h0, h1);
    auto it = std::find_if(pairs_.begin(), pairs_.end(), [&](const Pair& p) { return p.a == a && p.b == b; });
    if (it != pairs_.end()) {
      // A pair may show up in more than one manifold (a predictive one beside the real one).
      if (it->seen) continue;
      it->seen = true;
      if (it->trigger && it->colliderA && it->colliderB) {
        queue(Kind::Stay, *it->a, it->colliderA.get(), it->colliderB.get(), *it->b, {}, {}, {});
        queue(Kind::Stay, *it->b, it->colliderB.get(), it->colliderA.get(), *it->a, {}, {}, {});
      }
      continue;
    }

    const btManifoldPoint& pt = m->getContactPoint(deepest);
    Collider* c0 = h0->colliderAt(pt.m_index0);
    Collider* c1 = h1->colliderAt(pt.m_index1);
    // No pair is stored here, so the next step tries again and can still report the first touch.
    if (!c0 || !c1) continue;
    Pair pair;
    pair.a = a;
    pair.b = b;
    pair.colliderA = a == h0 ? c0 : c1;
    pair.colliderB = a == h0 ? c1 : c0;
    pair.trigger = trigger;
    // Without this the sweep at the end would drop the new pair in the same call, and a trigger
    // would report enter and exit together.
    pair.seen = true;
    pairs_.push_back(std::move(pair));

    if (trigger) {
      queue(Kind::Enter, *h0, c0, c1, *h1, {}, {}, {});
      queue(Kind::Enter, *h1, c1, c0, *h0, {}, {}, {});
    } else {
      const btVector3 mid = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
      // The normal points from body 1 towards body 0.
      const Vec3 normal = toVec3(pt.m_normalWorldOnB);
      const Vec3 v0 = velocityAt(*h0, m->getBody0(), mid), v1 = velocityAt(*h1, m->getBody1(), mid);
      // Sums every point of the manifold, not just the deepest. Both sides receive the same value,
      // while the normal and relative velocity change sign.
      float impulse = 0;
      for (int k = 0; k < contacts; ++k) impulse += m->getContactPoint(k).getAppliedImpulse();
      queue(Kind::Collision, *h0, c0, c1, *h1, toVec3(mid), normal, v0 - v1, impulse);
      queue(Kind::Collision, *h1, c1, c0, *h0, toVec3(mid), -normal, v1 - v0, impulse);
    }
  }

  // Exits are queued before the erase because they need the pair's handles and colliders.
  for (auto& p : pairs_) {
    if (p.seen || !p.trigger || !p.colliderA || !p.colliderB) continue;
    queue(Kind::Exit, *p.a, p.colliderA.get(), p.colliderB.get(), *p.b, {}, {}, {});
    queue(Kind::Exit, *p.b, p.colliderB.get(), p.colliderA.get(), *p.a, {}, {}, {});
  }
  std::erase_if(pairs_, [](const Pair& p) { return !p.seen; });
}

void ContactTracker::queue(Kind kind, const Handle& side, Collider* own, Collider* other, const Handle& otherSide,
                           Vec3 point, Vec3 normal, Vec3 relativeVelocity, float impulse) {
  Event e;
  e.kind = kind;
  e.other = other;
  e.otherBody = otherSide.body;
  e.point = point;
  e.normal = normal;
  e.relativeVelocity = relativeVelocity;
  e.impulse = impulse;
  Object* ownObject = own ? &own->object() : nullptr;
  if (ownObject) {
    e.receiver = ownObject;
    events_.push_back(e);
  }
  // A collider on a child object yields two events, one for the child and one for the body's
  // object; a collider on the body's own object yields one.
  if (side.body && &side.body->object() != ownObject) {
    e.receiver = &side.body->object();
    events_.push_back(std::move(e));
  }
}

void ContactTracker::dispatch(Engine& engine) {
  const uint32_t triggerBit = kMomentTrigger, collisionBit = kMomentCollision;
  for (const Event& e : events_) {
    Object* receiver = e.receiver.get();
    if (!receiver || !e.other) continue;
    const uint32_t bit = e.kind == Kind::Collision ? collisionBit : triggerBit;
    // Callbacks may add components (the list can grow) or switch this object off.
    const auto& components = receiver->components();
    // The index and the size are read afresh each round, so a component added by a callback
    // neither breaks the loop nor is skipped.
    for (size_t i = 0; i < components.size(); ++i) {
      Component* c = components[i].get();
      // Fetched again for each component, since an earlier callback may have destroyed the other
      // collider.
      Collider* other = e.other.get();
      if (!other) break;
      const auto& state = c->stateInternal();
      if (!(c->type().moments & bit) || !state.enabledLive || !state.started) continue;
      switch (e.kind) {
        case Kind::Enter:
          engine.invoke(*c, [&] { c->onTriggerEnter(*other); });
          break;
        case Kind::Stay:
          engine.invoke(*c, [&] { c->onTriggerStay(*other); });
          break;
        case Kind::Exit:
          engine.invoke(*c, [&] { c->onTriggerExit(*other); });
          break;
        case Kind::Collision: {
          Collision collision{&other->object(),   other,    e.otherBody.get(), e.point, e.normal,
                              e.relativeVelocity, e.impulse};
          engine.invoke(*c, [&] { c->onCollision(collision); });
          break;
        }
      }
    }
  }
  events_.clear();
}

// Events already queued stay: they hold no handle, so they can still be delivered.
void ContactTracker::forget(const Handle* handle) {
  std::erase_if(pairs_, [&](const Pair& p) { return p.a == handle || p.b == handle; });
}

}  // namespace engine::physics_detail
