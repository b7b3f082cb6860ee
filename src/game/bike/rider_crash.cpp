#include "game/bike/rider_crash.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "engine/audio/audio_source.h"
#include "engine/core/format.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/mesh_renderer.h"
#include "game/bike/bike_controller.h"
#include "game/bike/control_hub.h"
#include "game/bike/helicopter_camera.h"
#include "game/bike/ragdoll.h"
#include "game/ride/respawn.h"
#include "sdk/vehicle/vehicle_input.h"

namespace game {

using engine::Object;
using engine::Vec3;

namespace {

// The rag doll counts as at rest asleep, or while no body moves faster than kRestSpeed (m/s), the
// pelvis and torso turn slower than kRestCoreSpin and the limbs slower than kRestLimbSpin (rad/s):
// lying still, a limb held at its joint's limit jitters at a few radians a second.
constexpr float kRestSpeed = 0.25f, kRestCoreSpin = 1.5f, kRestLimbSpin = 5.0f;
// The riderless bike tumbles and slides as a bike does, not with the riding drag.
constexpr float kCrashDrag = 0.05f, kCrashAngularDrag = 0.5f;
// A spot lies inside a building when something solid stands more than this far over it.
constexpr float kCoveredAbove = 1.0f;
// How far from the edge of a street volume a bike is stood up, at most.
constexpr float kStreetMargin = 1.5f;
// A body of the rag doll, which starts in the seat and so inside the bike, passes through the bike
// until it is no more than kShallow (m) inside it: the contacts take out that much gently. One
// still deeper in kPassThrough (s) after the crash, once the bike lies, is under or against it:
// the bike is moved off it by kClimb (m) a step, onto it rather than through it, since a hard
// contact that deep would kick the limb out at speed.
constexpr float kShallow = 0.01f, kPassThrough = 0.5f, kClimb = 0.008f;
// Bodies farther than this from the bike's origin cannot touch it (half its length and more).
constexpr float kOutOfReach = 2.5f;
// A body of the rag doll this close to the bike lies under or against it.
constexpr float kPinned = 0.01f;
// A fallen bike lets its wheels go once tipped this far (the cosine of its tilt: 60 degrees), and
// takes them again only once nearly upright (30 degrees).
constexpr float kWheelsLetGo = 0.5f, kWheelsAgain = 0.87f;
// Half the bike's length and width, kept clear of walls when it is stood up.
constexpr float kHalfLength = 1.1f, kHalfWidth = 0.4f;

float signedAngle(float a) { return a > 180 ? a - 360 : a; }

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A rider model, or a holder of rider models: an active object named "Rider…" or "Character…".
bool isRider(const Object& o) {
  const std::string name = lower(o.name());
  return o.activeSelf() && (name.rfind("rider", 0) == 0 || name.rfind("character", 0) == 0);
}

// Of `points`, the farthest along each direction of an even spread: a few dozen points whose hull
// is within a few millimetres of the hull of them all.
std::vector<Vec3> extremePoints(const std::vector<Vec3>& points) {
  std::vector<Vec3> out;
  if (points.empty()) return out;
  for (int x = -2; x <= 2; ++x)
    for (int y = -2; y <= 2; ++y)
      for (int z = -2; z <= 2; ++z) {
        if (x == 0 && y == 0 && z == 0) continue;
        const Vec3 dir{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
        const Vec3* best = &points.front();
        for (const Vec3& p : points)
          if (engine::dot(p, dir) > engine::dot(*best, dir)) best = &p;
        if (std::find(out.begin(), out.end(), *best) == out.end()) out.push_back(*best);
      }
  return out;
}

}  // namespace

void RiderCrash::describe(engine::TypeBuilder<RiderCrash>& t) {
  t.field("impactKmh", &RiderCrash::impactKmh)
      .field("leanLimit", &RiderCrash::leanLimit)
      .field("leanSeconds", &RiderCrash::leanSeconds)
      .field("noseDownLimit", &RiderCrash::noseDownLimit)
      .field("getBackOnDelay", &RiderCrash::getBackOnDelay)
      .field("riderlessCenterOfMass", &RiderCrash::riderlessCenterOfMass)
      .field("crashSound", &RiderCrash::crashSound)
      .property("ragdoll", &RiderCrash::ragdoll)
      .property("riderModel", &RiderCrash::riderModel)
      .property("crashCause", &RiderCrash::crashCause)
      .property("crashImpactKmh", &RiderCrash::crashImpactKmh)
      .property("leanTime", &RiderCrash::leanTime)
      .property("restTime", &RiderCrash::restTime)
      .property("crashes", &RiderCrash::crashes)
      .property("getBackOnAsked", &RiderCrash::getBackOnAsked)
      .method("Crash", &RiderCrash::Crash)
      .method("GetBackOn", &RiderCrash::GetBackOn);
}

void RiderCrash::onStart() {
  bike_ = object().getComponent<BikeController>();
  body_ = object().getComponent<engine::RigidBody>();
  respawn_ = object().getComponent<Respawn>();
  engine::Ref<Object> scenario;
  hub_ = findControlHub(engine(), scenario);
  if (!bike_ || !body_)
    engine().log().info("RiderCrash on " + object().path() + ": no " + (bike_ ? "RigidBody" : "BikeController") +
                        " beside it");
}

void RiderCrash::onPhysicsStep() {
  BikeController* b = bike_.get();
  if (!b) return;
  controlHub* hub = hub_.get();
  if (wasCrashed_ && !b->crashed) {
    // The controller's restart step ran in this step: a press that came and went within one frame
    // (the joystick panel's reset) met no stand-up before it, so it follows it at once.
    if (!stoodUp_ && standUpWanted_ && !respawning_ && !(hub && hub->fullRestartBike)) standUp();
    endCrash();
  }
  // Someone else (a script) may set the flag: the rider comes off all the same.
  if (b->crashed && !wasCrashed_) beginCrash("outside");
  if (b->crashed) {
    // The controller's rider-shift and coasting rules write the marker while crashed; the
    // riderless bike keeps its own centre of mass.
    if (engine::Transform* marker = b->CoM.get()) marker->setLocalPosition(riderlessCenterOfMass);
    if (engine::RigidBody* body = body_.get()) body->setCenterOfMass(riderlessCenterOfMass);
    restWheelsOnceLying();
    crashTime_ += engine().time().fixedStep();
    separateFromRagdoll();
    const bool running = respawn_ && !respawn_->F1;
    if (respawning_ && !running) ask(false);  // the water sent the bike to a spawn point
    respawning_ = running;
    const float dt = engine().time().fixedStep();
    restTime = !running && ragdollAtRest() ? restTime + dt : 0;
    if (!getBackOnAsked && restTime >= getBackOnDelay) ask(true);
    return;
  }

  if (engine::RigidBody* body = body_.get()) {
    stepVelocity_ = body->velocity();
    stepSpin_ = body->angularVelocity();
  }
  // Riding: the rules that throw the rider.
  const engine::Transform& t = transform();
  if (t.up().y < 0) {
    Crash("upside down");
    return;
  }
  const float lean = signedAngle(t.localEulerAngles().z);
  leanTime = std::fabs(lean) > leanLimit ? leanTime + engine().time().fixedStep() : 0;
  if (leanTime >= leanSeconds) {
    Crash("lean");
    return;
  }
  engine::WheelCollider* front = b->coll_frontWheel.get();
  engine::WheelCollider* rear = b->coll_rearWheel.get();
  if (!front || !rear) return;
  const bool frontInAir = !front->isGrounded(), rearInAir = !rear->isGrounded();
  if (bothInAir_ && !frontInAir && rearInAir) {
    const float noseDown = std::asin(std::clamp(-t.forward().y, -1.0f, 1.0f)) * engine::kRad2Deg;
    if (noseDown > noseDownLimit) {
      Crash("nose down");
      return;
    }
  }
  bothInAir_ = frontInAir && rearInAir;
}

void RiderCrash::onCollision(const engine::Collision& hit) {
  BikeController* b = bike_.get();
  if (!b || !hit.other) return;
  if (hit.other->compareTag("Repair")) {
    // The repair point puts the bike on its forecourt itself.
    if (b->crashed) ask(false);
    return;
  }
  if (b->crashed || isOwnRagdoll(hit.other)) return;
  // The normal points from the other side towards the bike: closing in is against it.
  const float approachKmh = -engine::dot(hit.relativeVelocity, hit.normal) * 3.6f;
  if (approachKmh > impactKmh) {
    crashImpactKmh = approachKmh;
    thrownFromStep_ = true;
    Crash("impact");
    thrownFromStep_ = false;
  }
}

void RiderCrash::Crash(const std::string& cause) {
  BikeController* b = bike_.get();
  if (!b || b->crashed) return;
  b->crashed = true;
  beginCrash(cause);
}

void RiderCrash::GetBackOn() {
  if (bike_ && bike_->crashed) ask(true);
}

void RiderCrash::beginCrash(const std::string& cause) {
  crashCause = cause;
  ++crashes;
  leanTime = restTime = 0;
  getBackOnAsked = stoodUp_ = hubSetByUs_ = bothInAir_ = false;
  crashTime_ = 0;
  standUpWanted_ = true;
  wasCrashed_ = true;
  respawning_ = respawn_ && !respawn_->F1;
  if (Object* old = ragdoll.get()) {
    // A rag doll still in view from the last crash gives way to the new one.
    old->setTag("Untagged");
    engine().destroy(old);
  }

  Object* model = findRiderModel();
  riderModel = model;
  const ragdoll::Pose pose = ragdoll::readPose(model, transform());
  Object* doll = ragdoll::build(engine(), pose, model);
  ragdoll = doll;
  if (model) model->setActive(false);
  engine::RigidBody* bikeBody = body_.get();
  engine::PhysicsWorld* world = engine::physics(engine());
  for (engine::RigidBody* rb : ragdoll::bodies(*doll)) {
    if (!bikeBody) break;
    // Thrown at the speed of the seat it left; it passes through the bike it sat on. A hit has
    // already kicked the bike when it is reported; the rider, not held to the seat, flies on as
    // the seat moved before it.
    const Vec3 velocity = thrownFromStep_ ? stepVelocity_ : bikeBody->velocity();
    const Vec3 spin = thrownFromStep_ ? stepSpin_ : bikeBody->angularVelocity();
    rb->setVelocity(velocity + engine::cross(spin, rb->worldCenterOfMass() - bikeBody->worldCenterOfMass()));
    rb->setAngularVelocity(spin);
    if (world) world->ignoreCollisions(*rb, *bikeBody);
  }
  if (crashSound) {
    auto* source = doll->addComponent<engine::AudioSource>();
    source->clip = crashSound;
    source->spatialBlend = 1;
    source->minDistance = 4;
    source->maxDistance = 150;
    source->play();
  }
  if (BikeController* b = bike_.get())
    if (engine::Transform* marker = b->CoM.get()) marker->setLocalPosition(riderlessCenterOfMass);
  if (bikeBody) {
    bikeBody->setCenterOfMass(riderlessCenterOfMass);
    bikeBody->setDrag(kCrashDrag);
    bikeBody->setAngularDrag(kCrashAngularDrag);
    // It may lie on the rag doll, whose bodies sleep only together with everything they touch.
    ridingSleep_ = {bikeBody->sleepLinearThreshold(), bikeBody->sleepAngularThreshold()};
    if (const auto bodies = ragdoll::bodies(*doll); !bodies.empty())
      bikeBody->setSleepThresholds(bodies.front()->sleepLinearThreshold(), bodies.front()->sleepAngularThreshold());
    takeLyingShape();
  }
  std::string how = cause;
  if (cause == "impact") how += " at " + engine::formatFixed(crashImpactKmh, 1) + " km/h";
  engine().log().info("RiderCrash on " + object().path() + ": the rider came off (" + how + ")");
}

void RiderCrash::endCrash() {
  if (Object* model = riderModel.get()) model->setActive(true);
  giveBackRidingShape();
  if (engine::RigidBody* body = body_.get()) body->setSleepThresholds(ridingSleep_.x, ridingSleep_.y);
  if (hubSetByUs_)
    if (controlHub* hub = hub_.get()) hub->restartBike = false;
  getBackOnAsked = stoodUp_ = hubSetByUs_ = bothInAir_ = respawning_ = false;
  standUpWanted_ = true;
  restTime = leanTime = 0;
  wasCrashed_ = false;
}

void RiderCrash::ask(bool standUpFirst) {
  if (getBackOnAsked && !standUpFirst) standUpWanted_ = false;
  if (getBackOnAsked) return;
  getBackOnAsked = true;
  standUpWanted_ = standUpFirst;
}

void RiderCrash::afterFrame() {
  BikeController* b = bike_.get();
  const bool crashed = b && b->crashed;
  if (ragdoll && !crashed && !cameraFollowsRagdoll()) {
    engine().destroy(ragdoll.get());
    ragdoll = nullptr;
  }
  if (!crashed || engine().time().timeScale() <= 0) return;
  controlHub* hub = hub_.get();
  if (!hub) return;
  // A Reset press, or this component's own request, reaches the restart step at the next physics
  // step: the bike stands up first.
  if ((hub->restartBike || getBackOnAsked) && !stoodUp_ && standUpWanted_ && !respawning_ && !hub->fullRestartBike)
    standUp();
  if (getBackOnAsked) {
    // Again every frame: an adapter rewrites the flag each frame, and a frame may run no step.
    hub->restartBike = true;
    hubSetByUs_ = true;
  }
}

void RiderCrash::onDisable() {
  if (Object* doll = ragdoll.get()) engine().destroy(doll);
  ragdoll = nullptr;
  if (Object* model = riderModel.get()) model->setActive(true);
  giveBackRidingShape();
}

// The riding shape is round across: a bike lying on it rolls back towards its wheels, whose rays
// take hold only once it is well up, already pressed past their stops, and throw it back down; it
// would rock on its side for ever. Fallen, the bike lies on what it is made of: the hull of its
// parts (bars, mirrors, pegs, covers), without the wheels, which stand on their rays, or the
// rider, who has come off. It stays one convex shape, so a sliding bike keeps its swept
// collisions.
void RiderCrash::takeLyingShape() {
  engine::RigidBody* bikeBody = body_.get();
  if (!bikeBody || !ridingShapes_.empty()) return;
  const engine::Transform& t = transform();
  std::vector<Vec3> points;
  std::vector<Object*> todo(object().children().begin(), object().children().end());
  while (!todo.empty()) {
    Object* o = todo.back();
    todo.pop_back();
    if (!o->activeInHierarchy() || o->getComponent<engine::WheelCollider>() || isRider(*o)) continue;
    todo.insert(todo.end(), o->children().begin(), o->children().end());
    auto* r = o->getComponent<engine::MeshRenderer>();
    if (!r || !r->enabled() || r->decal || r->mesh == engine::PrimitiveType::None) continue;
    if (const auto& mesh = r->sharedMesh())
      for (const Vec3& v : mesh->vertices())
        points.push_back(t.inverseTransformPoint(o->transform().transformPoint(v)));
  }
  forEachInTree(object(), [&](Object& o) {
    for (engine::Collider* c : o.getComponents<engine::Collider>())
      if (c != lyingShape_.get() && c->enabled() && !c->isTrigger && c->attachedRigidBody() == bikeBody)
        ridingShapes_.emplace_back(c);
  });
  points = extremePoints(points);
  if (points.size() < 4) ridingShapes_.clear();
  if (ridingShapes_.empty()) return;  // a bike without a shape of its own gets none
  engine::MeshCollider* hull = lyingShape_.get();
  if (!hull) {
    hull = object().addComponent<engine::MeshCollider>();
    hull->convex = true;
    lyingShape_ = hull;
  }
  hull->setMesh(std::move(points), {});
  hull->setEnabled(true);
  for (const engine::Ref<engine::Collider>& c : ridingShapes_) c->setEnabled(false);
}

// A wheel's ray takes no ground tilted more than 60 degrees from the wheel's up, so a fallen bike
// rocked or propped back up to that angle meets the ground with its wheels already pressed past
// their stops, and they throw it back down. Tipped that far, it lies on its frame instead.
void RiderCrash::restWheelsOnceLying() {
  const float up = transform().up().y;
  if (!idleWheels_.empty()) {
    // Stood back up (by a script, a ramp): on its wheels again.
    if (up > kWheelsAgain) {
      for (const engine::Ref<engine::WheelCollider>& w : idleWheels_)
        if (engine::WheelCollider* wheel = w.get()) wheel->setEnabled(true);
      idleWheels_.clear();
    }
    return;
  }
  if (up >= kWheelsLetGo) return;
  forEachInTree(object(), [&](Object& o) {
    for (engine::WheelCollider* w : o.getComponents<engine::WheelCollider>())
      if (w->enabled()) idleWheels_.emplace_back(w);
  });
  for (const engine::Ref<engine::WheelCollider>& w : idleWheels_) w->setEnabled(false);
}

void RiderCrash::giveBackRidingShape() {
  for (const engine::Ref<engine::Collider>& c : ridingShapes_)
    if (engine::Collider* shape = c.get()) shape->setEnabled(true);
  if (!ridingShapes_.empty())
    if (engine::MeshCollider* hull = lyingShape_.get()) hull->setEnabled(false);
  ridingShapes_.clear();
  for (const engine::Ref<engine::WheelCollider>& w : idleWheels_)
    if (engine::WheelCollider* wheel = w.get()) wheel->setEnabled(true);
  idleWheels_.clear();
}

void RiderCrash::standUp() {
  stoodUp_ = true;
  engine::Transform& t = transform();
  const engine::Quat upright = sdk::vehicle::uprightKeepingHeading(t.rotation());
  const Vec3 at = standingPlace(t.position());
  t.setPositionAndRotation(at, upright);
  if (engine::RigidBody* body = body_.get()) {
    body->setVelocity({});
    body->setAngularVelocity({});
  }
}

float RiderCrash::ridingHeight() const {
  float most = 0.7f;
  bool any = false;
  if (const BikeController* b = bike_.get())
    for (const engine::WheelCollider* w : {b->coll_frontWheel.get(), b->coll_rearWheel.get()}) {
      if (!w) continue;
      const float h = -(w->transform().localPosition().y + w->center.y) + w->suspensionDistance + w->radius;
      most = any ? std::max(most, h) : h;
      any = true;
    }
  return most;
}

bool RiderCrash::groundBelow(Vec3 from, float reach, Vec3& point) const {
  engine::PhysicsWorld* world = engine::physics(engine());
  if (!world) return false;
  Vec3 origin = from;
  float left = reach;
  for (int i = 0; i < 8 && left > 0; ++i) {
    engine::RaycastHit hit;
    if (!world->raycast(origin, -Vec3::up(), left, hit, false, body_.get())) return false;
    if (!hit.rigidBody) {
      point = hit.point;
      return true;
    }
    // A body (the rag doll, a car) is no ground to stand a bike on: look past it.
    left -= hit.distance + 0.01f;
    origin = hit.point - Vec3::up() * 0.01f;
  }
  return false;
}

Vec3 RiderCrash::standingPlace(Vec3 from) const {
  engine::PhysicsWorld* world = engine::physics(engine());
  if (!world) return from;
  Vec3 spot = from;
  Vec3 over;
  const float above = 40;
  const bool covered =
      groundBelow({from.x, from.y + above, from.z}, above - kCoveredAbove, over) && over.y > from.y + kCoveredAbove;
  float streetTop = std::numeric_limits<float>::quiet_NaN();
  if (covered) {
    // Fallen into a building: the nearest point well inside a street volume.
    float best = std::numeric_limits<float>::max();
    for (Object* street : engine().findAllWithTag("Street")) {
      const auto* box = street->getComponent<engine::BoxCollider>();
      if (!box) continue;
      const engine::Transform& st = street->transform();
      const Vec3 half = engine::scale(box->size, st.lossyScale()) * 0.5f;
      Vec3 local = st.inverseTransformPoint(from) - box->center;
      auto clampAxis = [](float v, float h) {
        const float m = std::min(kStreetMargin, h);
        return std::clamp(v, -h + m, h - m);
      };
      local = {clampAxis(local.x, half.x), 0, clampAxis(local.z, half.z)};
      const Vec3 candidate = st.transformPoint(box->center + local);
      const float d = std::hypot(candidate.x - from.x, candidate.z - from.z);
      if (d < best) {
        best = d;
        spot = candidate;
        streetTop = candidate.y + half.y;
      }
    }
  } else {
    // Where it fell, moved clear of a wall it lies against.
    const engine::Quat heading = sdk::vehicle::uprightKeepingHeading(transform().rotation());
    const Vec3 ahead = heading * Vec3::forward(), side = heading * Vec3::right();
    Vec3 floor;
    const float baseY = groundBelow({from.x, from.y + 1.5f, from.z}, 6, floor) ? floor.y : from.y - 0.3f;
    for (auto [dir, reach] : {std::pair{ahead, kHalfLength}, std::pair{-ahead, kHalfLength},
                              std::pair{side, kHalfWidth}, std::pair{-side, kHalfWidth}}) {
      engine::RaycastHit hit;
      const Vec3 origin{spot.x, baseY + 0.5f, spot.z};
      if (world->raycast(origin, dir, reach, hit, false, body_.get()) && !hit.rigidBody)
        spot -= dir * (reach - hit.distance);
    }
  }
  Vec3 ground;
  const float startY = std::isnan(streetTop) ? spot.y + 1.5f : streetTop + 1.0f;
  if (groundBelow({spot.x, startY, spot.z}, 8, ground)) spot.y = ground.y + ridingHeight();
  return spot;
}

// The rag doll starts inside the bike it sat on, so each of its bodies passes through the bike
// until it has come out of it; from then on the falling or sliding bike meets it like anything
// else, and lies on a limb rather than through it.
void RiderCrash::separateFromRagdoll() {
  Object* doll = ragdoll.get();
  engine::RigidBody* bikeBody = body_.get();
  engine::PhysicsWorld* world = engine::physics(engine());
  if (!doll || !bikeBody || !world) return;
  const Vec3 at = transform().position();
  const bool lying = transform().up().y < kWheelsLetGo;
  const bool settling = lying && crashTime_ >= kPassThrough;
  float deepest = 0, total = 0;
  Vec3 away;
  for (engine::RigidBody* rb : ragdoll::bodies(*doll)) {
    Vec3 out;
    const bool near = engine::distance(rb->transform().position(), at) < kOutOfReach;
    const float gap = near ? world->separation(*rb, *bikeBody, kShallow, &out) : kShallow;
    if (!world->collisionsIgnored(*rb, *bikeBody)) {
      // Under the bike a limb is held where the contacts put it: its joint would put it back into
      // the bike after every step, and the bike would rock on it for ever.
      for (engine::Joint* j : rb->object().getComponents<engine::Joint>()) j->projectionPaused = gap < kPinned;
      continue;
    }
    if (!near || (gap > -kShallow && settling)) {
      world->ignoreCollisions(*rb, *bikeBody, false);
      continue;
    }
    if (gap > -kShallow) continue;
    deepest = std::max(deepest, -gap);
    total += -gap;
    away = away + out * -gap;
  }
  if (deepest == 0 || !settling) return;
  // `away` points from the bike towards the bodies in it. Legs astride the frame pull it both
  // ways; it is lifted off them then, as the rider lies on the ground beneath.
  away = away.magnitude() > 0.5f * total ? away.normalized() : -Vec3::up();
  const float step = std::min(deepest - kShallow * 0.5f, kClimb);
  bikeBody->setPosition(bikeBody->position() - away * step);
  const Vec3 v = bikeBody->velocity();
  if (const float into = engine::dot(v, away); into > 0) bikeBody->setVelocity(v - away * into);
}

bool RiderCrash::ragdollAtRest() const {
  const Object* doll = ragdoll.get();
  if (!doll) return true;
  const auto bodies = ragdoll::bodies(*doll);
  for (size_t i = 0; i < bodies.size(); ++i) {
    const engine::RigidBody* rb = bodies[i];
    if (rb->isSleeping()) continue;
    const float spin = i < 2 ? kRestCoreSpin : kRestLimbSpin;  // the pelvis and torso come first
    if (rb->velocity().magnitude() > kRestSpeed || rb->angularVelocity().magnitude() > spin) return false;
  }
  return true;
}

bool RiderCrash::cameraFollowsRagdoll() const {
  for (const HelicopterCamera* camera : engine().findAllComponents<HelicopterCamera>())
    if (isOwnRagdoll(camera->target.object())) return true;
  return false;
}

bool RiderCrash::isOwnRagdoll(const Object* o) const {
  const Object* doll = ragdoll.get();
  if (!doll) return false;
  for (const Object* p = o; p; p = p->parent())
    if (p == doll) return true;
  return false;
}

Object* RiderCrash::findRiderModel() const {
  // The rider model is the bike's active child named "Rider…" or "Character…" (any case) or, when
  // that child holds a set of riders of which the ride shows the chosen one ("Riders/Rider3"), the
  // active rider in it.
  Object* found = nullptr;
  for (Object* child : object().children())
    if (!found && isRider(*child)) found = child;
  for (bool deeper = found != nullptr; deeper;) {
    deeper = false;
    for (Object* child : found->children())
      if (!deeper && isRider(*child)) {
        found = child;
        deeper = true;
      }
  }
  return found;
}

}  // namespace game
