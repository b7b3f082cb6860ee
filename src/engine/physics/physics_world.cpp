/*
 * Runs the engine's rigid bodies, colliders, wheels and joints on a Bullet world. Adding or
 * changing a collider, wheel or body only queues work; flush() then attaches colliders and wheels
 * to the nearest body above them and rebuilds the bodies whose shape changed. physicsStep()
 * flushes, takes over moved transforms, applies drag and wheel forces, brings joints up to date,
 * steps Bullet once, pulls joints back, writes the poses to the transforms and dispatches contacts
 * last. Ray, touch and distance queries flush first, so they see queued changes. Records here and
 * bindings in the components point at each other, so both sides must be cleared together.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/body_control.h"
#include "engine/physics/body_shapes.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact_tracker.h"
#include "engine/physics/dynamics_world.h"
#include "engine/physics/joint.h"
#include "engine/physics/joint_constraints.h"
#include "engine/physics/ray_query.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"

namespace engine {

using physics_detail::BodyPart;
using physics_detail::BodyRecord;
using physics_detail::ColliderGeometry;
using physics_detail::ColliderRecord;
using physics_detail::Handle;
using physics_detail::handleOf;
using physics_detail::JointRecord;
using physics_detail::toBt;
using physics_detail::toQuat;
using physics_detail::toVec3;

namespace {

// Acts along y and is only the starting value: setGravity() replaces it.
constexpr float kGravity = -9.81f;
// Rays longer than this lose precision in single-precision Bullet.
constexpr float kMaxRayLength = 1e5f;
// Bullet multiplies the frictions of the two sides: two default surfaces make 0.6.
constexpr float kFriction = 0.775f;
// An upper bound: stepWheels() leaves the loop sooner, after the first round in which no stop
// acts.
constexpr int kBumpStopRounds = 4;
// Metres round a vehicle's wheel rays for which the static geometry under it is gathered at once.
constexpr float kWheelGroundMargin = 2;

// Swap-and-pop removal for lists whose entries remember their index.
template <class T, class SlotOf>
void removeAt(std::vector<T>& list, size_t slot, SlotOf slotOf) {
  // The last entry fills the gap and has its remembered index rewritten, so nothing is shifted but
  // the order changes. Removing slot 1 of five entries puts entry 4 in place 1 and sets its slot
  // to 1. A slot past the end is ignored.
  if (slot >= list.size()) return;
  if (slot + 1 != list.size()) {
    // In a list of unique_ptr this assignment already destroys the removed record, so nothing may
    // use it from here on.
    list[slot] = std::move(list.back());
    slotOf(list[slot]) = slot;
  }
  list.pop_back();
}

}  // namespace

struct PhysicsWorld::Impl {
  explicit Impl(Engine& e) : engine(e) {
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(btVector3(0, kGravity, 0));
    // Static geometry only moves when its object does; those moves update their bounds directly.
    world.setForceUpdateAllAabbs(false);
  }

  Engine& engine;
  // The order of these members matters. The world takes pointers to the parts declared above it,
  // and members are destroyed in reverse, so the world goes before the solver, broadphase,
  // dispatcher and configuration it uses.
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  physics_detail::OverlapFilter filter;
  physics_detail::DynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  physics_detail::ContactTracker contacts;

  // The record lists own the Bullet objects and, being declared after the world, are destroyed
  // before it. The destructor therefore has to take the objects out of the world first.
  std::vector<std::unique_ptr<BodyRecord>> bodies;
  std::vector<Collider*> colliders;
  std::vector<std::unique_ptr<ColliderRecord>> colliderRecords;
  std::vector<WheelCollider*> wheels;
  std::vector<WheelCollider*> loneWheels;  // wheels with no rigid body above them
  // Components waiting for place() at the next flush(). The pending flag in their binding keeps
  // each of them in the list only once.
  std::vector<Collider*> pendingColliders;
  std::vector<WheelCollider*> pendingWheels;
  // Scratch list of writeBack(), a member so that its storage is reused from step to step.
  std::vector<BodyRecord*> written;
  std::vector<std::unique_ptr<JointRecord>> joints;
  std::vector<const JointRecord*> projecting;  // the projecting joints, roots first
  // Set whenever a constraint is made or dropped. The list above holds plain pointers to records,
  // and only records with a constraint enter it, so rebuilding it before use is enough to keep
  // removed joints out.
  bool projectionStale = false;
  struct IgnoredPair {
    RigidBody* a = nullptr;
    RigidBody* b = nullptr;
    // False until both bodies are simulated and Bullet has been told; the request itself is
    // remembered either way.
    bool applied = false;
  };
  std::vector<IgnoredPair> ignored;
  // Something waits for flush(): a queued component, or a body whose shape is out of date.
  bool dirty = false;
  // Bullet's bounding boxes may lag behind the poses. Whoever searches the broadphase next calls
  // updateAabbs() and clears this, so several queries in a row pay for one update.
  bool boundsStale = true;
  // Grows whenever static geometry is added, removed or moved: the wheels' gathered ground is
  // gathered again then.
  uint64_t staticVersion = 0;
  double stepTime = 0;  // game time of the last step

  // Starts at the object itself and climbs through its parents. Bodies without a record in this
  // world are passed over, so the search goes on above them; null when it reaches the root without
  // a match.
  RigidBody* nearestBody(Object& o, const PhysicsWorld* self) const {
    for (Object* p = &o; p; p = p->parent()) {
      for (auto& c : p->components()) {
        auto* rb = dynamic_cast<RigidBody*>(c.get());
        if (rb && rb->bindingInternal().world == self && rb->bindingInternal().record) return rb;
      }
    }
    return nullptr;
  }

  void queue(Collider& c) {
    if (!c.bindingInternal().pending) {
      c.bindingInternal().pending = true;
      pendingColliders.push_back(&c);
    }
    dirty = true;
  }
  void queue(WheelCollider& w) {
    if (!w.bindingInternal().pending) {
      w.bindingInternal().pending = true;
      pendingWheels.push_back(&w);
    }
    dirty = true;
  }

  // The contacts and the Bullet world must let go of the handle and the object before removeAt()
  // destroys the record that owns both. The pointer passed in is dead afterwards.
  void destroyColliderRecord(ColliderRecord* r) {
    // The ground gathered for wheels holds plain pointers to these objects. The new version makes
    // gatherWheelGround() search again instead of using one that is gone.
    ++staticVersion;
    contacts.forget(&r->handle);
    world.removeRigidBody(r->object.get());
    r->collider->bindingInternal().record = nullptr;
    removeAt(colliderRecords, r->slot, [](std::unique_ptr<ColliderRecord>& x) -> size_t& { return x->slot; });
  }

  // Takes a collider out of whatever it was part of.
  void detach(Collider& c) {
    auto& b = c.bindingInternal();
    if (b.record) destroyColliderRecord(b.record);
    if (b.owner) {
      if (BodyRecord* rec = b.owner->bindingInternal().record) {
        // Only the list of parts changes here. The body's Bullet shape still contains the collider
        // until the flush() that dirty asks for rebuilds it.
        std::erase_if(rec->parts, [&](const BodyPart& p) { return p.collider == &c; });
        rec->shapeDirty = true;
        dirty = true;
      }
      b.owner = nullptr;
    }
  }

  // Takes a wheel out of its body's list or the list of lone wheels. Erasing from a list that does
  // not hold it does nothing, so a wheel that was never placed may be passed too.
  void detach(WheelCollider& w) {
    auto& b = w.bindingInternal();
    if (b.owner) {
      if (BodyRecord* rec = b.owner->bindingInternal().record) {
        std::erase(rec->wheels, &w);
        if (rec->body) physics_detail::updateSleepMode(*rec);
      }
      b.owner = nullptr;
    }
    std::erase(loneWheels, &w);
  }

  // A solid collider below a body becomes a part of that body's shape and gets no Bullet object of
  // its own. The rest do: a solid one without a body stands as static geometry, and a trigger
  // stands alone or follows the body above it. Detaching first keeps a collider placed twice from
  // being in two places.
  void place(Collider& c, const PhysicsWorld* self) {
    detach(c);
    RigidBody* owner = nearestBody(c.object(), self);
    if (!c.isTrigger && owner) {
      BodyPart part;
      part.collider = &c;
      BodyRecord* rec = owner->bindingInternal().record;
      rec->parts.push_back(std::move(part));
      rec->shapeDirty = true;
      c.bindingInternal().owner = owner;
      return;
    }
    makeColliderRecord(c, c.isTrigger ? owner : nullptr);
  }

  void makeColliderRecord(Collider& c, RigidBody* follows) {
    ColliderGeometry g;
    std::string error;
    // A collider without usable geometry stays registered but has no Bullet object. It is tried
    // again only when something queues it again.
    if (!physics_detail::colliderGeometry(c, nullptr, g, error)) {
      engine.log().error(c.describe() + ": " + error);
      return;
    }
    auto rec = std::make_unique<ColliderRecord>();
    rec->collider = &c;
    rec->follows = follows;
    rec->handle.kind = c.isTrigger ? Handle::Kind::Trigger : Handle::Kind::Static;
    rec->handle.collider = &c;
    rec->handle.body = follows;
    rec->shape = physics_detail::makePlainShape(g, true, rec->mesh);
    rec->localPose = g.pose;
    // Mass 0 makes Bullet treat the object as static; one that follows a body is marked kinematic
    // as well further down.
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, rec->shape.get());
    info.m_friction = kFriction;
    rec->object = std::make_unique<btRigidBody>(info);
    btRigidBody& o = *rec->object;
    o.setUserPointer(&rec->handle);
    int flags = o.getCollisionFlags();
    // Overlaps with a trigger are still found, but the solver pushes nothing apart because of
    // them.
    if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (follows) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    o.setCollisionFlags(flags);
    // The shape's pose within the object is applied first and the object's pose after it, so an
    // offset shape turns and moves along with its object.
    const btTransform pose = toBt(c.transform().position(), c.transform().rotation()) * rec->localPose;
    o.setWorldTransform(pose);
    o.setInterpolationWorldTransform(pose);
    int group = physics_detail::kGroupStatic, mask = physics_detail::kMaskStatic;
    if (c.isTrigger && follows) {
      group = physics_detail::kGroupBodyTrigger;
      mask = physics_detail::kMaskBodyTrigger;
    } else if (c.isTrigger) {
      group = physics_detail::kGroupStaticTrigger;
      mask = physics_detail::kMaskStaticTrigger;
    }
    world.addRigidBody(&o, group, mask);
    ++staticVersion;
    // Its body can carry it along at any step, so it must never fall asleep. Staying active also
    // lets clearTriggerManifolds() refresh its points at every step.
    if (follows) o.forceActivationState(DISABLE_DEACTIVATION);
    rec->version = c.transform().version();
    rec->slot = colliderRecords.size();
    c.bindingInternal().record = rec.get();
    colliderRecords.push_back(std::move(rec));
  }

  void place(WheelCollider& w, const PhysicsWorld* self) {
    detach(w);
    RigidBody* owner = nearestBody(w.object(), self);
    if (!owner) {
      loneWheels.push_back(&w);
      // The flag lives in the binding, which removeWheel() resets, so the message comes once per
      // registration however often the wheel is placed again.
      if (!w.bindingInternal().warned) {
        w.bindingInternal().warned = true;
        engine.log().error(static_cast<const Component&>(w).describe() +
                           ": no rigid body at or above the wheel; it stays in the air");
      }
      return;
    }
    BodyRecord* rec = owner->bindingInternal().record;
    rec->wheels.push_back(&w);
    w.bindingInternal().owner = owner;
    if (rec->body) physics_detail::updateSleepMode(*rec);
  }

  // Gathers the parts' geometry, works out mass and centre, and makes the Bullet body or gives the
  // existing one its new shape. An existing body leaves the world before the change and is added
  // again after it, keeping its motion. The pose comes from the transform, so a move made by code
  // since the last step is taken over as well.
  void rebuild(BodyRecord& rec) {
    RigidBody& rb = *rec.owner;
    const Transform& t = rb.transform();
    // The index advances only past a part that is kept: erasing a failed one moves its successor
    // into the same place. The failed collider loses its owner and belongs to nothing until it is
    // queued again.
    for (size_t i = 0; i < rec.parts.size();) {
      std::string error;
      Collider& c = *rec.parts[i].collider;
      if (physics_detail::colliderGeometry(c, &t, rec.parts[i].geometry, error)) {
        ++i;
        continue;
      }
      engine.log().error(c.describe() + ": " + error);
      c.bindingInternal().owner = nullptr;
      rec.parts.erase(rec.parts.begin() + static_cast<std::ptrdiff_t>(i));
    }
    physics_detail::partMassProperties(rec, rec.autoCenter, rec.autoUnitInertia);
    // A centre set by hand is given in object space and grows with the object: (0, -0.5, 0) at
    // scale 2 becomes (0, -1, 0). Without one, the centre worked out from the parts is used.
    const OptionalVec3& com = rb.centerOfMassSettingInternal();
    const Vec3 center = com.set ? scale(com.value, t.lossyScale()) : rec.autoCenter;

    btVector3 v, w;
    const bool existed = rec.body != nullptr;
    if (existed) {
      physics_detail::removeFromWorld(rec);
      // Only the linear velocity depends on where the centre lies. For an unrotated body spinning
      // at 2 rad/s about y whose centre shifts 0.5 along x, the cross product adds (0, 0, -1).
      v = rec.body->getLinearVelocity();
      w = rec.body->getAngularVelocity();
      // Keep the velocity of the point that becomes the new centre.
      v += w.cross(toBt(t.rotation() * (center - rec.appliedCenter)));
    } else {
      // On the first build there is no Bullet body to ask, so the velocities kept in the component
      // until now are used.
      v = toBt(rb.pendingVelocityInternal());
      w = toBt(rb.pendingAngularVelocityInternal());
    }
    // Poses are converted with this centre from here on: writeBack() subtracts it to get from
    // Bullet's origin to the object's position, so it must change together with the shape.
    rec.appliedCenter = center;
    physics_detail::buildBodyShape(rec);
    if (existed) {
      rec.body->setCollisionShape(rec.root.get());
    } else {
      // A mass above 0 makes Bullet create a dynamic body. Mass properties are applied below, for
      // new and existing bodies alike.
      btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, rec.root.get(), btVector3(1, 1, 1));
      info.m_friction = kFriction;
      info.m_linearSleepingThreshold = rb.sleepLinearThreshold();
      info.m_angularSleepingThreshold = rb.sleepAngularThreshold();
      rec.body = std::make_unique<btRigidBody>(info);
      rec.body->setUserPointer(&rec.handle);
    }
    physics_detail::applyMassProperties(rec, world.getGravity());
    physics_detail::configureContinuous(rec);
    const btTransform pose = physics_detail::bodyTransform(rec, t.position(), t.rotation());
    rec.body->setWorldTransform(pose);
    rec.body->setInterpolationWorldTransform(pose);
    if (rb.isKinematic()) v = w = btVector3(0, 0, 0);
    rec.body->setLinearVelocity(v);
    rec.body->setAngularVelocity(w);
    // Bullet keeps a second pose and second velocities for interpolation. They are set to match,
    // or values from before the rebuild would linger there.
    rec.body->setInterpolationLinearVelocity(v);
    rec.body->setInterpolationAngularVelocity(w);
    physics_detail::addToWorld(rec);
    if (!rb.isKinematic()) rec.body->activate(true);
    rec.shapeDirty = false;
    // Marks this state of the transform as taken over, so syncFromTransforms() does not teleport
    // the body to where it already is.
    rec.version = t.version();
    // Both poses are made equal, so an interpolated body is not shown sliding in from where it was
    // before the rebuild.
    rec.previousPosition = rec.currentPosition = t.position();
    rec.previousRotation = rec.currentRotation = t.rotation();
    boundsStale = true;
  }

  // Takes the object's pose over into Bullet after code moved it, leaving the velocities alone.
  // For a dynamic body the previous pose jumps too, so the picture does not sweep across the gap.
  void teleport(BodyRecord& rec) {
    const Transform& t = rec.owner->transform();
    const Vec3 p = t.position();
    const Quat q = t.rotation();
    const btTransform pose = physics_detail::bodyTransform(rec, p, q);
    btRigidBody& b = *rec.body;
    b.setWorldTransform(pose);
    if (!rec.owner->isKinematic()) {
      // A kinematic body keeps its last pose as the interpolation pose: Bullet derives its velocity
      // (and how hard it pushes) from the move.
      b.setInterpolationWorldTransform(pose);
      b.activate(true);
      rec.previousPosition = p;
      rec.previousRotation = q;
    }
    rec.currentPosition = p;
    rec.currentRotation = q;
    rec.version = t.version();
    boundsStale = true;
  }

  // The body's record, but only while it belongs to this world, has a Bullet body and is in the
  // simulation; null otherwise, also for a null body. Callers can use the Bullet body of the
  // result without further tests.
  static BodyRecord* simulated(RigidBody* rb, const PhysicsWorld* self) {
    if (!rb || rb->bindingInternal().world != self) return nullptr;
    BodyRecord* rec = rb->bindingInternal().record;
    return rec && rec->inWorld && rec->body ? rec : nullptr;
  }

  // Bullet holds a plain pointer to the constraint, so it leaves the world before it is destroyed.
  // The record stays, and syncJoints() can build a new constraint for it. Without a constraint
  // nothing happens.
  void dropConstraint(JointRecord& j) {
    if (!j.constraint) return;
    world.removeConstraint(j.constraint.get());
    j.constraint.reset();
    j.bodyA = j.bodyB = nullptr;
    projectionStale = true;
  }

  // Must run after Bullet's step, which moves the bodies, and before writeBack(), so that the
  // corrected poses reach the transforms in the same step.
  void projectJoints() {
    if (projectionStale) {
      projecting = physics_detail::projectionOrder(joints);
      projectionStale = false;
    }
    for (const JointRecord* j : projecting) physics_detail::projectJoint(*j);
  }

  // Joints follow their bodies: built once both are simulated, rebuilt when a body's Bullet object
  // or centre of mass changed, dropped while one is missing.
  void syncJoints(const PhysicsWorld* self) {
    for (auto& j : joints) {
      Joint& joint = *j->joint;
      BodyRecord* a = simulated(joint.ownBody(), self);
      RigidBody* other = joint.connectedBody.get();
      BodyRecord* b = other ? simulated(other, self) : nullptr;
      // A joint whose connected body has gone holds nothing, rather than falling back to the world.
      const bool usable = a && !joint.connectedBody.expired() && (!other || b) && (!b || b != a);
      if (!usable) {
        dropConstraint(*j);
        continue;
      }
      // The joint's frames are measured from the centres of mass, so a shifted centre makes the
      // constraint wrong even between the same bodies. A null bodyB stands for the world.
      const bool same = j->constraint && j->bodyA == a->body.get() && j->bodyB == (b ? b->body.get() : nullptr) &&
                        j->centerA == a->appliedCenter && (!b || j->centerB == b->appliedCenter);
      if (same && !j->dirty) continue;
      dropConstraint(*j);
      j->constraint = physics_detail::makeConstraint(joint, *a, b);
      j->dirty = false;
      // makeConstraint() gives null for a joint kind it does not handle. With no constraint the
      // test above fails again, so such a joint is tried anew at each step.
      if (!j->constraint) continue;
      j->constraint->setUserConstraintPtr(j.get());
      // Bullet's second argument switches off collisions between the linked bodies, hence the
      // negation.
      world.addConstraint(j->constraint.get(), !joint.enableCollision);
      j->bodyA = a->body.get();
      j->bodyB = b ? b->body.get() : nullptr;
      j->centerA = a->appliedCenter;
      j->centerB = b ? b->appliedCenter : Vec3{};
      // These settings are copied when the constraint is built. A later change in the component
      // counts only after refreshJoint() or another cause for rebuilding. Negative values become
      // 0, and the angle turns into radians: 30 degrees are stored as about 0.524.
      j->projects = joint.enableProjection;
      j->projectionDistance = std::max(joint.projectionDistance, 0.0f);
      j->projectionAngle = std::max(joint.projectionAngle, 0.0f) * kDeg2Rad;
      projectionStale = true;
      // A sleeping body would not react to its new joint until something else woke it.
      a->body->activate(true);
      if (b) b->body->activate(true);
    }
  }

  // Tells Bullet about pairs that are to pass through each other, as soon as both bodies are
  // simulated. The marks sit on the Bullet bodies, which rebuild() keeps, so once per pair is
  // enough.
  void syncIgnoredPairs(const PhysicsWorld* self) {
    for (auto& p : ignored) {
      if (p.applied) continue;
      BodyRecord* a = simulated(p.a, self);
      BodyRecord* b = simulated(p.b, self);
      if (!a || !b) continue;
      // Each Bullet body keeps its own list of objects to ignore, so the mark is set on both sides
      // and must be taken back on both.
      a->body->setIgnoreCollisionCheck(b->body.get(), true);
      b->body->setIgnoreCollisionCheck(a->body.get(), true);
      // A pair the broadphase made before would go on tying the two into one simulation island.
      btBroadphaseProxy* pa = a->body->getBroadphaseHandle();
      btBroadphaseProxy* pb = b->body->getBroadphaseHandle();
      if (pa && pb) broadphase.getOverlappingPairCache()->removeOverlappingPair(pa, pb, &dispatcher);
      p.applied = true;
    }
  }

  // A body about to leave the world takes its constraints and kept-apart pairs with it, so that
  // nothing in Bullet points at its object afterwards.
  void forgetBody(RigidBody& body) {
    // A body that was never built has no Bullet object; no constraint can point at it then, and
    // its pairs are simply dropped.
    BodyRecord* rec = body.bindingInternal().record;
    const btRigidBody* bt = rec ? rec->body.get() : nullptr;
    for (auto& j : joints)
      if (j->constraint && bt && (j->bodyA == bt || j->bodyB == bt)) dropConstraint(*j);
    std::erase_if(ignored, [&](const IgnoredPair& p) {
      if (p.a != &body && p.b != &body) return false;
      RigidBody* other = p.a == &body ? p.b : p.a;
      BodyRecord* orec = other->bindingInternal().record;
      // The other body lives on, and its ignore list would keep a pointer to a destroyed object. A
      // non-null bt implies a record, so rec may be used here without a test of its own.
      if (p.applied && bt && orec && orec->body) {
        orec->body->setIgnoreCollisionCheck(bt, false);
        rec->body->setIgnoreCollisionCheck(orec->body.get(), false);
      }
      return true;
    });
  }

  // Takes over poses that code changed since the last step. A change is recognised by the version
  // number alone, so whatever writes a transform on behalf of physics has to store the new version
  // afterwards.
  void syncFromTransforms() {
    for (auto& rec : bodies)
      if (rec->inWorld && rec->owner->transform().version() != rec->version) teleport(*rec);
    // The city's static colliders stand in the hundreds under a few parents: each parent's
    // version is worked out once for a run of its children, not once per child.
    const Transform* lastParent = nullptr;
    uint64_t parentVersion = 0;
    for (auto& cr : colliderRecords) {
      const Transform& t = cr->collider->transform();
      if (cr->follows) {
        // A trigger that follows a body is placed at every step without a version test. It is kept
        // active, and Bullet refreshes the bounds of active objects itself.
        cr->object->setWorldTransform(toBt(t.position(), t.rotation()) * cr->localPose);
        continue;
      }
      const Transform* parent = t.parent();
      if (parent != lastParent || !parent) {
        lastParent = parent;
        parentVersion = parent ? parent->version() : 0;
      }
      // The collider has moved when its own stamp or its parent's version is newer than the
      // recorded one. A stamp of 7 below a parent at 12 gives 12, which differs from a recorded 7
      // and places it again.
      const uint64_t v = std::max(t.stampInternal(), parentVersion);
      if (v == cr->version) continue;
      cr->object->setWorldTransform(toBt(t.position(), t.rotation()) * cr->localPose);
      cr->object->setInterpolationWorldTransform(cr->object->getWorldTransform());
      world.updateSingleAabb(cr->object.get());
      cr->version = v;
      ++staticVersion;
    }
  }

  // Also opens the step for interpolation: the pose of the last step becomes the previous one
  // here, before writeBack() stores the new one. This happens for bodies at rest too, so their two
  // poses become equal.
  void applyDrag(float dt) {
    for (auto& rec : bodies) {
      rec->previousPosition = rec->currentPosition;
      rec->previousRotation = rec->currentRotation;
      rec->awake = false;
      if (!rec->inWorld || rec->owner->isKinematic()) continue;
      btRigidBody& b = *rec->body;
      rec->awake = b.isActive();
      if (!rec->awake) continue;
      const RigidBody& rb = *rec->owner;
      // Dividing by 1 + drag * dt slows the body without ever reversing it, however large the
      // drag. With drag 2 and a step of 0.02, a speed of 10 becomes 10 / 1.04, about 9.62.
      if (rb.drag() > 0) b.setLinearVelocity(b.getLinearVelocity() / (1 + rb.drag() * dt));
      if (rb.angularDrag() > 0) b.setAngularVelocity(b.getAngularVelocity() / (1 + rb.angularDrag() * dt));
    }
  }

  // A persistent manifold keeps old points while they stay deep along their normal, which is what a
  // body passing straight through a trigger looks like; a trigger has no solver to feed, so its
  // points are found afresh every step (unless nothing in the pair moves, when they stand).
  void clearTriggerManifolds() {
    const int n = dispatcher.getNumManifolds();
    btPersistentManifold** manifolds = dispatcher.getInternalManifoldPointer();
    for (int i = 0; i < n; ++i) {
      btPersistentManifold* m = manifolds[i];
      const Handle* a = physics_detail::handleOf(m->getBody0());
      const Handle* b = physics_detail::handleOf(m->getBody1());
      // Contacts between two solid things are left alone, because the solver starts from what it
      // found for their old points.
      if (!a || !b || !(a->isTrigger() || b->isTrigger())) continue;
      // This empties the manifold but leaves it with the dispatcher, so the array being walked
      // does not change.
      if (m->getBody0()->isActive() || m->getBody1()->isActive()) m->clearManifold();
    }
  }

  // Contacts are reported after the solver has acted on them; they report the approach as it was.
  void recordStepVelocities() {
    // Called after drag and wheel forces and before Bullet's step, so these are the velocities
    // with which the bodies go into their contacts.
    for (auto& rec : bodies) {
      if (!rec->inWorld) continue;
      rec->stepLinear = rec->body->getLinearVelocity();
      rec->stepAngular = rec->body->getAngularVelocity();
      rec->stepCenter = rec->body->getCenterOfMassPosition();
    }
  }

  // Lets the wheels act on their bodies before Bullet's step, one vehicle after another, so that
  // the solver works with the result. Bodies without wheels or outside the simulation are skipped.
  void stepWheels(float dt) {
    if (wheels.empty()) return;
    if (boundsStale) {
      world.updateAabbs();
      boundsStale = false;
    }
    physics_detail::WheelStep step;
    step.world = &world;
    step.dt = dt;
    for (auto& rec : bodies) {
      if (rec->wheels.empty() || !rec->inWorld) continue;
      step.body = rec->body.get();
      step.owner = rec->owner;
      step.candidates = gatherWheelGround(*rec, step);
      // All wheels sense before any of them supports, because each is then handed the number of
      // grounded wheels. In a single loop the first wheel would get an incomplete count.
      for (WheelCollider* w : rec->wheels) w->senseStepInternal(step);
      step.groundedWheels = 0;
      for (WheelCollider* w : rec->wheels) step.groundedWheels += w->isGrounded() ? 1 : 0;
      for (WheelCollider* w : rec->wheels) w->supportStepInternal(step);
      // The stops of one body push on each other through it; a few rounds settle them.
      for (int round = 0; round < kBumpStopRounds; ++round) {
        bool acted = false;
        // The call stands before `acted`, so every wheel has its turn in the round even when an
        // earlier one has already acted.
        for (WheelCollider* w : rec->wheels) acted = w->bumpStopStepInternal(step) || acted;
        if (!acted) break;
      }
      for (WheelCollider* w : rec->wheels) w->tyreStepInternal(step);
    }
    // Lone wheels have no body to push. Clearing these fields keeps the last vehicle out of their
    // step, in which they only sense and run their tyres.
    step.body = nullptr;
    step.owner = nullptr;
    step.candidates = nullptr;
    for (WheelCollider* w : loneWheels) {
      w->senseStepInternal(step);
      w->tyreStepInternal(step);
    }
  }

  // What the wheel rays of one vehicle may meet this step: the static geometry gathered for a box
  // round the rays (again only once they leave it, or the static geometry changed), and the bodies
  // whose bounds the rays' box overlaps. One search of the broadphase serves all the wheels, and
  // most steps need none.
  const std::vector<btCollisionObject*>* gatherWheelGround(BodyRecord& rec, const physics_detail::WheelStep& step) {
    // Starts as an inside-out box, the low corner at the largest values and the high one at the
    // smallest, so that the first ray sets both corners.
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    bool any = false;
    for (WheelCollider* w : rec.wheels) {
      btVector3 a, b;
      if (!w->sensingRayInternal(step, a, b)) continue;
      lo.setMin(a);
      lo.setMin(b);
      hi.setMax(a);
      hi.setMax(b);
      any = true;
    }
    // Without a single ray there is no box to search.
    if (!any) return nullptr;
    physics_detail::WheelGround& g = rec.ground;
    // The kept box is wider than the rays by the margin and serves until they poke out. Rays
    // spanning 0 to 3 on an axis gather from -2 to 5; at 1.5 to 4.5 they are still inside, at 2.5
    // to 5.5 the search runs again.
    const bool inside = g.version == staticVersion && lo.x() >= g.boxMin.x() && lo.y() >= g.boxMin.y() &&
                        lo.z() >= g.boxMin.z() && hi.x() <= g.boxMax.x() && hi.y() <= g.boxMax.y() &&
                        hi.z() <= g.boxMax.z();
    if (!inside) {
      const btVector3 margin(kWheelGroundMargin, kWheelGroundMargin, kWheelGroundMargin);
      g.boxMin = lo - margin;
      g.boxMax = hi + margin;
      g.version = staticVersion;
      g.statics.clear();
      auto isStatic = [](btBroadphaseProxy*, btCollisionObject* o) {
        const Handle* h = handleOf(o);
        return h && h->kind == Handle::Kind::Static;
      };
      // Static geometry stands in the fixed tree, or in the moving one for a while after it was
      // added or moved.
      physics_detail::collectInBox(broadphase.m_sets[0], g.boxMin, g.boxMax, isStatic, g.statics);
      physics_detail::collectInBox(broadphase.m_sets[1], g.boxMin, g.boxMax, isStatic, g.statics);
    }
    // Copied, because the moving bodies added below count for this step only and must not end up
    // in the kept list of static geometry.
    g.candidates.assign(g.statics.begin(), g.statics.end());
    if (rec.owner->solidToBodies()) {
      // Used only for its test of who may be hit, with the vehicle itself and triggers left out;
      // no ray is cast with it.
      physics_detail::RayQuery filter(lo, hi, rec.owner, false);
      for (auto& other : bodies) {
        if (other.get() == &rec || !other->inWorld) continue;
        btBroadphaseProxy* proxy = other->body->getBroadphaseHandle();
        if (!proxy || !TestAabbAgainstAabb2(lo, hi, proxy->m_aabbMin, proxy->m_aabbMax)) continue;
        if (filter.needsCollision(proxy)) g.candidates.push_back(other->body.get());
      }
    }
    // Points into the body's record and is overwritten by the next gathering for the same vehicle.
    return &g.candidates;
  }

  // Carries the simulated poses into the transforms. Kinematic bodies are left out, since for them
  // the transform leads and Bullet follows.
  void writeBack() {
    written.clear();
    for (auto& rec : bodies) {
      if (!rec->inWorld || rec->owner->isKinematic()) continue;
      const btRigidBody& b = *rec->body;
      // Skips bodies that slept both before and after the step. One that fell asleep during the
      // step still has its last motion to write, which is why `awake` was noted beforehand.
      if (!rec->awake && !b.isActive()) continue;
      const btTransform& tr = b.getWorldTransform();
      const Quat q = toQuat(tr.getRotation());
      // Bullet's origin is the centre of mass, so the turned centre is taken off to find the
      // object's position. With a centre of (0, 0.5, 0), no rotation and Bullet's origin at height
      // 2, the object stands at 1.5.
      const Vec3 p = toVec3(tr.getOrigin()) - q * rec->appliedCenter;
      rec->owner->transform().setPositionAndRotation(p, q);
      rec->currentPosition = p;
      rec->currentRotation = q;
      written.push_back(rec.get());
    }
    // After all writes: a body below another was moved again by its parent's write.
    for (BodyRecord* rec : written) rec->version = rec->owner->transform().version();
  }
};

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>(engine)) {
  // The step clock starts at the present, so a world made in mid-run does not owe the time before
  // it.
  impl_->stepTime = engine.time().gameTimeExact();
  // Components enabled before the world existed join now.
  for (Object* o : engine.allActiveObjects()) {
    for (auto& c : o->components()) {
      // A component that is not live is skipped here and has to be added when it is enabled.
      if (!c->stateInternal().enabledLive) continue;
      if (auto* rb = dynamic_cast<RigidBody*>(c.get())) addBody(*rb);
      else if (auto* col = dynamic_cast<Collider*>(c.get())) addCollider(*col);
      else if (auto* w = dynamic_cast<WheelCollider*>(c.get())) addWheel(*w);
    }
  }
}

// Takes the world apart from the outside in: constraints, ignore marks, objects, then bindings,
// and the Bullet parts last. The ignore marks are found through the bindings, so those must not be
// cleared any earlier.
PhysicsWorld::~PhysicsWorld() {
  Impl& m = *impl_;
  for (auto& j : m.joints) {
    m.dropConstraint(*j);
    j->joint->bindingInternal() = {};
  }
  for (auto& p : m.ignored) {
    BodyRecord* a = p.a->bindingInternal().record;
    BodyRecord* b = p.b->bindingInternal().record;
    if (p.applied && a && b && a->body && b->body) {
      a->body->setIgnoreCollisionCheck(b->body.get(), false);
      b->body->setIgnoreCollisionCheck(a->body.get(), false);
    }
  }
  m.ignored.clear();
  for (auto& cr : m.colliderRecords) m.world.removeRigidBody(cr->object.get());
  for (auto& rec : m.bodies) physics_detail::removeFromWorld(*rec);
  // Components outlive the world when the engine shuts down; they must not reach back into it.
  for (Collider* c : m.colliders) c->bindingInternal() = {};
  for (WheelCollider* w : m.wheels) w->bindingInternal() = {};
  for (auto& rec : m.bodies) rec->owner->bindingInternal() = {};
  impl_.reset();
}

PhysicsWorld* physics(Engine& engine) { return engine.system<PhysicsWorld>(); }

Vec3 PhysicsWorld::gravity() const { return toVec3(impl_->world.getGravity()); }

void PhysicsWorld::setGravity(Vec3 g) {
  // Bullet keeps gravity in each body as well, so built bodies are given the new value below.
  // Those not built yet read it from the world in rebuild().
  impl_->world.setGravity(toBt(g));
  for (auto& rec : impl_->bodies)
    if (rec->body) physics_detail::applyMassProperties(*rec, toBt(g));
}

// Registers the body and leaves building it to flush(). A body that already belongs to a world is
// left as it is.
void PhysicsWorld::addBody(RigidBody& body) {
  if (body.bindingInternal().world) return;
  Impl& m = *impl_;
  auto rec = std::make_unique<BodyRecord>();
  rec->owner = &body;
  rec->world = &m.world;
  rec->handle.kind = Handle::Kind::Body;
  rec->handle.body = &body;
  rec->slot = m.bodies.size();
  // Points at the record itself, which is allocated on its own and stays put when the list grows
  // or is reordered.
  body.bindingInternal() = {this, rec.get()};
  m.bodies.push_back(std::move(rec));
  m.dirty = true;
  // Colliders and wheels below now belong to this body, unless a nearer one sits between.
  forEachInTree(body.object(), [&](Object& o) {
    // Everything below is queued, even what has a nearer body: place() looks for the nearest one
    // afresh, so that costs work but changes nothing.
    for (auto& c : o.components()) {
      if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->bindingInternal().world == this) m.queue(*col);
      if (auto* w = dynamic_cast<WheelCollider*>(c.get()); w && w->bindingInternal().world == this) m.queue(*w);
    }
  });
}

// Constraints and kept-apart pairs go first, while the record still leads to the Bullet body.
// Parts, followers and wheels are then released and queued for a new home, and the record is
// destroyed last.
void PhysicsWorld::removeBody(RigidBody& body) {
  Impl& m = *impl_;
  BodyRecord* rec = body.bindingInternal().record;
  if (body.bindingInternal().world != this || !rec) return;
  m.forgetBody(body);
  for (auto& part : rec->parts) {
    part.collider->bindingInternal().owner = nullptr;
    m.queue(*part.collider);
  }
  rec->parts.clear();
  // Collected before anything is destroyed, because destroyColliderRecord() reorders the list this
  // loop walks.
  std::vector<ColliderRecord*> riders;
  for (auto& cr : m.colliderRecords)
    if (cr->follows == &body) riders.push_back(cr.get());
  for (ColliderRecord* cr : riders) {
    // Read out before the call below, which destroys the record.
    Collider& c = *cr->collider;
    m.destroyColliderRecord(cr);
    m.queue(c);
  }
  for (WheelCollider* w : rec->wheels) {
    w->bindingInternal().owner = nullptr;
    m.queue(*w);
  }
  rec->wheels.clear();
  m.contacts.forget(&rec->handle);
  if (rec->body) physics_detail::removeFromWorld(*rec);
  removeAt(m.bodies, rec->slot, [](std::unique_ptr<BodyRecord>& x) -> size_t& { return x->slot; });
  // From here on nearestBody() passes this body over, so at the next flush() the queued pieces
  // attach to a body higher up or stand alone.
  body.bindingInternal() = {};
}

void PhysicsWorld::addCollider(Collider& collider) {
  auto& b = collider.bindingInternal();
  if (b.world) return;
  b.world = this;
  // Remembers the place in the list, so that removeCollider() needs no search; removeAt() keeps it
  // up to date.
  b.slot = impl_->colliders.size();
  impl_->colliders.push_back(&collider);
  impl_->queue(collider);
}

void PhysicsWorld::removeCollider(Collider& collider) {
  auto& b = collider.bindingInternal();
  if (b.world != this) return;
  Impl& m = *impl_;
  m.detach(collider);
  // The queue holds plain pointers, so a collider still waiting has to leave it, or flush() would
  // touch a component that may be gone.
  if (b.pending) std::erase(m.pendingColliders, &collider);
  removeAt(m.colliders, b.slot, [](Collider*& c) -> size_t& { return c->bindingInternal().slot; });
  // Cleared last, since the slot and the pending flag were still needed above.
  b = {};
}

// The old form is let go at once and the new one is made at the next flush(). Until then a
// collider with its own Bullet object is missing from the world, while a body still carries the
// old shape.
void PhysicsWorld::refreshCollider(Collider& collider) {
  if (collider.bindingInternal().world != this) return;
  impl_->detach(collider);
  impl_->queue(collider);
}

void PhysicsWorld::addWheel(WheelCollider& wheel) {
  auto& b = wheel.bindingInternal();
  if (b.world) return;
  b.world = this;
  impl_->wheels.push_back(&wheel);
  impl_->queue(wheel);
}

// Wheels remember no slot, so the lists are searched; unlike removeAt(), this keeps their order.
void PhysicsWorld::removeWheel(WheelCollider& wheel) {
  auto& b = wheel.bindingInternal();
  if (b.world != this) return;
  Impl& m = *impl_;
  m.detach(wheel);
  if (b.pending) std::erase(m.pendingWheels, &wheel);
  std::erase(m.wheels, &wheel);
  b = {};
}

void PhysicsWorld::flush() {
  Impl& m = *impl_;
  if (!m.dirty) return;
  // Cleared before the work, because detach() inside place() can set it again. The next call then
  // makes one more pass, which may find nothing left to do.
  m.dirty = false;
  std::vector<Collider*> colliders;
  // Taken out of the member list, so a collider queued while these are being placed waits for the
  // next flush() and does not disturb the loop.
  colliders.swap(m.pendingColliders);
  for (Collider* c : colliders) {
    c->bindingInternal().pending = false;
    if (c->bindingInternal().world == this) m.place(*c, this);
  }
  std::vector<WheelCollider*> wheels;
  wheels.swap(m.pendingWheels);
  for (WheelCollider* w : wheels) {
    w->bindingInternal().pending = false;
    if (w->bindingInternal().world == this) m.place(*w, this);
  }
  // Bodies come after all colliders and wheels have found their place, so each is rebuilt once,
  // however many of its parts changed.
  for (auto& rec : m.bodies)
    if (rec->shapeDirty) m.rebuild(*rec);
}

// Brings a move made by code into Bullet at once instead of at the next step. A body not in the
// simulation is left alone; rebuild() reads the transform when it builds one.
void PhysicsWorld::teleportInternal(RigidBody& body) {
  flush();
  BodyRecord* rec = body.bindingInternal().record;
  if (rec && rec->inWorld) impl_->teleport(*rec);
}

void PhysicsWorld::beforePhysicsStep() {
  // Components step on the physics pose, not on the pose shown between steps.
  for (auto& rec : impl_->bodies) {
    if (!rec->showing) continue;
    rec->showing = false;
    Transform& t = rec->owner->transform();
    if (t.version() != rec->shownVersion) continue;  // moved by code: that move wins
    t.setPositionAndRotation(rec->currentPosition, rec->currentRotation);
    // Putting the pose back counts as a change of the transform. Storing its version keeps
    // syncFromTransforms() from taking it for a move by code.
    rec->version = t.version();
  }
}

void PhysicsWorld::afterPhysicsSteps() {
  // Interpolated bodies (and everything under them, the chase camera's target included) show
  // the pose between the last two steps, so that a 60 Hz picture of a 50 Hz world moves evenly.
  const float alpha = interpolationAlpha();
  for (auto& rec : impl_->bodies) {
    if (!rec->inWorld || !rec->owner->interpolation() || rec->owner->isKinematic()) continue;
    Transform& t = rec->owner->transform();
    // A body that code moved since the last step or the last showing keeps that pose.
    if (t.version() != (rec->showing ? rec->shownVersion : rec->version)) {
      rec->showing = false;
      continue;
    }
    Vec3 p;
    Quat q;
    rec->owner->interpolatedPose(alpha, p, q);
    t.setPositionAndRotation(p, q);
    rec->showing = true;
    // Only the shown version is stored; the version physics knows stays as it was. The next call
    // can thus tell the shown pose from a move made by code.
    rec->shownVersion = t.version();
  }
}

// The order is part of the result: transforms moved by code are taken over before forces act on
// the bodies, and contacts are reported only when the new poses stand in the transforms.
void PhysicsWorld::physicsStep(float dt) {
  Impl& m = *impl_;
  flush();
  m.syncFromTransforms();
  m.applyDrag(dt);
  m.stepWheels(dt);
  m.recordStepVelocities();
  m.clearTriggerManifolds();
  // Joints and kept-apart pairs need built bodies, so they come after flush(), and before Bullet's
  // step, so that they already hold in it.
  m.syncJoints(this);
  m.syncIgnoredPairs(this);
  // One Bullet step of exactly the fixed step (Bullet's own default sub-step is 1/60 s).
  m.world.stepSimulation(dt, 1, dt);
  m.projectJoints();
  m.writeBack();
  m.boundsStale = true;
  m.contacts.collect(m.dispatcher);
  m.contacts.dispatch(engine_);

  m.stepTime += dt;
  // With a step of 0.02, a step clock 0.015 behind game time is left alone, and one 0.05 behind or
  // ahead is set to the present.
  const double now = engine_.time().gameTimeExact();
  // Steps the engine dropped (or a world made mid-run) leave no time to catch up on.
  if (now - m.stepTime > dt || now < m.stepTime - dt) m.stepTime = now;
}

// The remove calls ignore components that are not registered with this world, so an object whose
// components were removed earlier does no harm here.
void PhysicsWorld::objectDestroyed(Object& o) {
  for (auto& c : o.components()) {
    if (auto* rb = dynamic_cast<RigidBody*>(c.get())) removeBody(*rb);
    else if (auto* col = dynamic_cast<Collider*>(c.get())) removeCollider(*col);
    else if (auto* w = dynamic_cast<WheelCollider*>(c.get())) removeWheel(*w);
  }
}

// Makes only a record. The constraint follows in syncJoints() at the next step in which the
// joint's bodies are simulated, so joints may be added before their bodies.
void PhysicsWorld::addJoint(Joint& joint) {
  auto& b = joint.bindingInternal();
  if (b.world) return;
  auto rec = std::make_unique<JointRecord>();
  rec->joint = &joint;
  rec->slot = impl_->joints.size();
  b = {this, rec.get()};
  impl_->joints.push_back(std::move(rec));
}

void PhysicsWorld::removeJoint(Joint& joint) {
  auto& b = joint.bindingInternal();
  if (b.world != this || !b.record) return;
  Impl& m = *impl_;
  m.dropConstraint(*b.record);
  // Destroys the record the binding points at, which is why the binding is cleared right after.
  removeAt(m.joints, b.record->slot, [](std::unique_ptr<JointRecord>& x) -> size_t& { return x->slot; });
  b = {};
}

// The old constraint goes on working until syncJoints() replaces it in the next step.
void PhysicsWorld::refreshJoint(Joint& joint) {
  auto& b = joint.bindingInternal();
  if (b.world == this && b.record) b.record->dirty = true;
}

// False for a joint added since the last step, and while one of its bodies was missing at that
// step.
bool PhysicsWorld::jointBuiltInternal(const Joint& joint) const {
  for (const auto& j : impl_->joints)
    if (j->joint == &joint) return j->constraint != nullptr;
  return false;
}

void PhysicsWorld::ignoreCollisions(RigidBody& a, RigidBody& b, bool ignore) {
  Impl& m = *impl_;
  if (&a == &b || a.bindingInternal().world != this || b.bindingInternal().world != this) return;
  // The two bodies may be named in either order; both mean the same pair.
  auto it = std::find_if(m.ignored.begin(), m.ignored.end(), [&](const Impl::IgnoredPair& p) {
    return (p.a == &a && p.b == &b) || (p.a == &b && p.b == &a);
  });
  if (ignore) {
    // Repeating a request adds no second entry. The sync below applies it at once when both bodies
    // are simulated; otherwise physicsStep() tries again each time.
    if (it == m.ignored.end()) m.ignored.push_back({&a, &b, false});
    flush();
    m.syncIgnoredPairs(this);
    return;
  }
  if (it == m.ignored.end()) return;
  BodyRecord* ra = a.bindingInternal().record;
  BodyRecord* rb = b.bindingInternal().record;
  // A pair still waiting for its bodies has left no marks in Bullet and is only struck off the
  // list.
  if (it->applied && ra && rb && ra->body && rb->body) {
    ra->body->setIgnoreCollisionCheck(rb->body.get(), false);
    rb->body->setIgnoreCollisionCheck(ra->body.get(), false);
  }
  m.ignored.erase(it);
}

// Answers from the list of requests, so it is true even while a pair still waits to be applied.
bool PhysicsWorld::collisionsIgnored(const RigidBody& a, const RigidBody& b) const {
  return std::any_of(impl_->ignored.begin(), impl_->ignored.end(),
                     [&](const Impl::IgnoredPair& p) { return (p.a == &a && p.b == &b) || (p.a == &b && p.b == &a); });
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, bool hitTriggers,
                           const RigidBody* ignore) {
  flush();
  Impl& m = *impl_;
  const float len = direction.magnitude();
  // The negated comparisons also turn away NaN, which fails every comparison. One NaN or infinite
  // coordinate makes the whole sum non-finite, so a single test covers the three.
  if (!(len > 1e-9f) || !(maxDistance > 0) || !std::isfinite(origin.x + origin.y + origin.z)) return false;
  const float reach = std::min(maxDistance, kMaxRayLength);
  if (m.boundsStale) {
    m.world.updateAabbs();
    m.boundsStale = false;
  }
  // The direction need not have unit length: (0, 0, 4) with a reach of 10 is scaled by 10 / 4 and
  // ends 10 away from the origin.
  const btVector3 from = toBt(origin), to = toBt(origin + direction * (reach / len));
  physics_detail::RayQuery query(from, to, ignore, hitTriggers);
  physics_detail::castRay(m.world, from, to, query);
  // On a miss `hit` keeps whatever the caller had in it.
  if (!query.hasHit()) return false;
  const Handle* h = query.hitHandle();
  hit.point = toVec3(query.m_hitPointWorld);
  hit.normal = toVec3(query.m_hitNormalWorld.normalized());
  // The fraction counts along the shortened ray, so it is multiplied by the reach and not by the
  // distance asked for: 0.25 of 10 gives 2.5.
  hit.distance = query.m_closestHitFraction * reach;
  hit.collider = query.hitCollider();
  hit.object = hit.collider ? &hit.collider->object() : nullptr;
  // Null for static geometry. For a trigger that follows a body, this is the body it follows.
  hit.rigidBody = h ? h->body : nullptr;
  return true;
}

namespace {

// Collects the bodies a contact test meets, closer than its threshold.
class TouchingBodies : public btCollisionWorld::ContactResultCallback {
 public:
  TouchingBodies(const btCollisionObject& self, float margin) : self_(self) { m_closestDistanceThreshold = margin; }
  // Replaces Bullet's test of groups and masks: static geometry, triggers and the tested body
  // itself are left out, whatever their groups say.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const Handle* h = handleOf(other);
    return other != &self_ && h && h->kind == Handle::Kind::Body && h->body;
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    if (cp.getDistance() > m_closestDistanceThreshold) return 0;
    // Bullet may hand the two objects over in either order, so the tested body is looked for on
    // both sides.
    const btCollisionObject* other =
        a->getCollisionObject() == &self_ ? b->getCollisionObject() : a->getCollisionObject();
    if (const Handle* h = handleOf(other);
        h && h->body && std::find(found.begin(), found.end(), h->body) == found.end())
      found.push_back(h->body);
    return 0;
  }
  std::vector<RigidBody*> found;

 private:
  const btCollisionObject& self_;
};

}  // namespace

// Lists bodies that overlap this one or lie within the margin; a negative margin counts as 0. The
// list is empty when the body is not in this world's simulation.
std::vector<RigidBody*> PhysicsWorld::bodiesTouching(const RigidBody& body, float margin) {
  flush();
  const BodyRecord* rec = body.bindingInternal().record;
  if (!rec || !rec->inWorld || body.bindingInternal().world != this) return {};
  Impl& m = *impl_;
  if (m.boundsStale) {
    m.world.updateAabbs();
    m.boundsStale = false;
  }
  TouchingBodies touching(*rec->body, std::max(0.0f, margin));
  m.world.contactTest(rec->body.get(), touching);
  return touching.found;
}

namespace {

// The least distance of the closest points a pair test reports.
class PairDistance : public btCollisionWorld::ContactResultCallback {
 public:
  // The least distance starts at the reach, so a test that finds nothing closer leaves exactly
  // that as its answer.
  PairDistance(float reach, const btCollisionObject* first) : least(reach), first_(first) {
    m_closestDistanceThreshold = reach;
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    // Bullet gives an overlap as a negative distance, so the deepest point wins: of 0.3, -0.02 and
    // 0.1, the second stays.
    if (cp.getDistance() < least) {
      least = cp.getDistance();
      // The normal on the second body points towards the first.
      out = toVec3(a->getCollisionObject() == first_ ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB);
    }
    return 0;
  }
  float least;
  Vec3 out;

 private:
  const btCollisionObject* first_;
};

}  // namespace

// The gap between two bodies, negative when they overlap. The result is the reach itself when they
// are no closer than that, when one is not simulated, or when both are the same body. `outward` is
// written only if the test was run.
float PhysicsWorld::separation(const RigidBody& a, const RigidBody& b, float reach, Vec3* outward) {
  flush();
  // simulated() takes a non-const body but only reads it, so casting const away changes nothing.
  const BodyRecord* ra = Impl::simulated(const_cast<RigidBody*>(&a), this);
  const BodyRecord* rb = Impl::simulated(const_cast<RigidBody*>(&b), this);
  if (!ra || !rb || ra == rb) return reach;
  PairDistance pair(reach, ra->body.get());
  impl_->world.contactPairTest(ra->body.get(), rb->body.get(), pair);
  if (outward) *outward = pair.out;
  return pair.least;
}

// Tells how far game time has run past the last step, as a share of a step from 0 to 1. With a
// step of 0.02 and 0.005 gone since, it is 0.25. Without a fixed step it is 1.
float PhysicsWorld::interpolationAlpha() const {
  const float step = engine_.time().fixedStep();
  if (step <= 0) return 1;
  // Subtracted in double, because a float would lose the small difference between two large times.
  const double ahead = engine_.time().gameTimeExact() - impl_->stepTime;
  return static_cast<float>(std::clamp(ahead / step, 0.0, 1.0));
}

int PhysicsWorld::bodyCount() {
  flush();
  int n = 0;
  for (auto& rec : impl_->bodies) n += rec->inWorld ? 1 : 0;
  return n;
}

// Counts solid colliders that have a Bullet object of their own. Those that are part of a body,
// and those whose geometry failed, are not among them.
int PhysicsWorld::staticColliderCount() {
  flush();
  int n = 0;
  for (auto& cr : impl_->colliderRecords) n += cr->handle.isTrigger() ? 0 : 1;
  return n;
}

}  // namespace engine
