#include "game/bike/ragdoll.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh_renderer.h"

namespace game::ragdoll {

using engine::Object;
using engine::Quat;
using engine::Transform;
using engine::Vec3;

namespace {

enum Body {
  kHips,
  kSpine,
  kHead,
  kUpperArmL,
  kLowerArmL,
  kUpperArmR,
  kLowerArmR,
  kUpperLegL,
  kLowerLegL,
  kUpperLegR,
  kLowerLegR,
  kBodies
};

const std::vector<std::string> kNames = {"Hips",      "Spine",     "Head",      "UpperArmL", "LowerArmL", "UpperArmR",
                                         "LowerArmR", "UpperLegL", "LowerLegL", "UpperLegR", "LowerLegR"};

// Kilograms: a rider of about 75 kg, hands and feet with the lower limbs.
constexpr float kMass[kBodies] = {12, 25, 5, 2.5f, 1.8f, 2.5f, 1.8f, 8, 5, 8, 5};
constexpr float kLimbRadius[kBodies] = {0, 0, 0, 0.055f, 0.05f, 0.055f, 0.05f, 0.075f, 0.06f, 0.075f, 0.06f};
// A tumbling body slows as a body of limbs does, so that it comes to rest rather than rolling on.
constexpr float kDrag = 0.05f, kAngularDrag = 2.0f;
// A rag doll lying still jitters in its joints: Bullet's island sleeping would never catch it
// still at the usual thresholds.
constexpr float kSleepSpeed = 0.3f, kSleepSpin = 2.5f;

// The seated pose of the bikes' rider, in a bike's local space (left side; the right mirrors it).
struct Seat {
  Vec3 pelvis{0, 0.26f, -0.36f}, waist{0, 0.24f, -0.352f}, neck{0, 0.603f, -0.047f}, head{0, 0.823f, 0.09f};
  Vec3 shoulder{-0.19f, 0.583f, -0.039f}, elbow{-0.349f, 0.336f, 0.021f}, wrist{-0.28f, 0.25f, 0.3f};
  Vec3 hip{-0.128f, 0.23f, -0.34f}, knee{-0.232f, 0.07f, 0.067f}, ankle{-0.16f, -0.18f, -0.3f};
};

Vec3 mirror(Vec3 v) { return {-v.x, v.y, v.z}; }

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// -1 no side, 0 left, 1 right, as a part's name says it.
int sideOf(const std::string& name) {
  const std::string l = lower(name);
  if (l.find("left") != std::string::npos) return 0;
  if (l.find("right") != std::string::npos) return 1;
  if (name.size() > 1) {
    const char last = name.back(), before = name[name.size() - 2];
    const bool marked = std::isupper(static_cast<unsigned char>(last)) || before == '_' || before == '.';
    if (marked && (last == 'L' || last == 'l')) return 0;
    if (marked && (last == 'R' || last == 'r')) return 1;
  }
  return -1;
}

struct Part {
  const Object* object = nullptr;
  engine::MeshRenderer* renderer = nullptr;
};

std::vector<Part> visibleParts(const Object& model) {
  std::vector<Part> out;
  forEachInTree(const_cast<Object&>(model), [&](Object& o) {
    if (!o.activeInHierarchy()) return;
    if (auto* r = o.getComponent<engine::MeshRenderer>(); r && r->enabled()) out.push_back({&o, r});
  });
  return out;
}

const Object* findPart(const std::vector<Part>& parts, std::initializer_list<const char*> keys, int side) {
  for (const char* key : keys)
    for (const Part& p : parts) {
      const std::string& name = p.object->name();
      if (lower(name).find(key) == std::string::npos) continue;
      if (side >= 0 && sideOf(name) != side) continue;
      return p.object;
    }
  return nullptr;
}

// The two ends of a part along its own y axis: a capsule or cylinder mesh spans -1 … 1, the
// other shapes -0.5 … 0.5.
void endsOf(const Object& part, Vec3& a, Vec3& b) {
  const Transform& t = part.transform();
  float half = t.lossyScale().y;
  if (auto* r = part.getComponent<engine::MeshRenderer>())
    if (r->mesh != engine::PrimitiveType::Capsule && r->mesh != engine::PrimitiveType::Cylinder) half *= 0.5f;
  a = t.position() + t.up() * half;
  b = t.position() - t.up() * half;
}

// The end of `part` nearer to `to` first.
void endsFrom(const Object& part, Vec3 to, Vec3& nearEnd, Vec3& farEnd) {
  Vec3 a, b;
  endsOf(part, a, b);
  if (engine::distance(a, to) > engine::distance(b, to)) std::swap(a, b);
  nearEnd = a;
  farEnd = b;
}

float segmentDistance(Vec3 p, Vec3 a, Vec3 b) {
  const Vec3 ab = b - a;
  const float len2 = ab.sqrMagnitude();
  const float t = len2 > 1e-9f ? std::clamp(dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return engine::distance(p, a + ab * t);
}

// The least distance between two segments, sampled finely enough for limbs.
float segmentsDistance(Vec3 a0, Vec3 a1, Vec3 b0, Vec3 b1) {
  float best = std::numeric_limits<float>::max();
  for (int i = 0; i <= 8; ++i) {
    const Vec3 p = a0 + (a1 - a0) * (static_cast<float>(i) / 8);
    best = std::min(best, segmentDistance(p, b0, b1));
  }
  for (int i = 0; i <= 8; ++i) {
    const Vec3 p = b0 + (b1 - b0) * (static_cast<float>(i) / 8);
    best = std::min(best, segmentDistance(p, a0, a1));
  }
  return best;
}

Vec3 direction(Vec3 from, Vec3 to, Vec3 fallback) {
  const Vec3 d = (to - from).normalized();
  return d.sqrMagnitude() > 0.5f ? d : fallback;
}

// A vector square to `d`, as close to `hint` as it gets.
Vec3 square(Vec3 d, Vec3 hint, Vec3 spare) {
  Vec3 s = hint - d * dot(hint, d);
  if (s.sqrMagnitude() < 1e-4f) s = spare - d * dot(spare, d);
  return s.normalized();
}

// The turn that takes direction `from` onto `to` by the shortest way.
Quat turnBetween(Vec3 from, Vec3 to) {
  const Vec3 axis = cross(from, to);
  const float angle = std::atan2(axis.magnitude(), dot(from, to)) * engine::kRad2Deg;
  return axis.sqrMagnitude() > 1e-10f ? Quat::angleAxis(angle, axis) : Quat::identity();
}

// A bone as the rag doll sees it: a segment with a thickness.
struct Bone {
  Vec3 a, b;
  float radius = 0.05f;
};

class Builder {
 public:
  Builder(engine::Engine& e, const Pose& p) : engine_(e), pose_(p) {}

  Object* build(const Object* looks) {
    root_ = engine_.createObject("Ragdoll");
    root_->setTag("Ragdoll");
    root_->transform().setPosition(pose_.pelvis);
    armature_ = engine_.createObject("Armature", root_);
    makeBones();
    makeBodies();
    makeJoints();
    keepOverlapsApart();
    if (looks) dress(*looks);
    else dressPlain();
    return root_;
  }

 private:
  void makeBones() {
    const Pose& p = pose_;
    bones_[kHips] = {p.pelvis - p.right * (p.pelvisSize.x * 0.3f), p.pelvis + p.right * (p.pelvisSize.x * 0.3f),
                     std::max(p.pelvisSize.y, 0.1f) * 0.5f};
    bones_[kSpine] = {p.waist, p.neck, 0.12f};
    bones_[kHead] = {p.head, p.head, p.headRadius};
    for (int s = 0; s < 2; ++s) {
      const int upperArm = s ? kUpperArmR : kUpperArmL, lowerArm = upperArm + 1;
      const int upperLeg = s ? kUpperLegR : kUpperLegL, lowerLeg = upperLeg + 1;
      bones_[upperArm] = {p.shoulder[s], p.elbow[s], kLimbRadius[upperArm]};
      bones_[lowerArm] = {p.elbow[s], p.wrist[s], kLimbRadius[lowerArm]};
      bones_[upperLeg] = {p.hip[s], p.knee[s], kLimbRadius[upperLeg]};
      bones_[lowerLeg] = {p.knee[s], p.ankle[s], kLimbRadius[lowerLeg]};
    }
  }

  void addBody(int i, Vec3 at, Quat rotation) {
    Object* o = engine_.createObject(kNames[static_cast<size_t>(i)], armature_);
    o->transform().setPositionAndRotation(at, rotation);
    objects_[i] = o;
  }

  void finishBody(int i) {
    auto* rb = objects_[i]->addComponent<engine::RigidBody>();
    rb->setMass(kMass[i]);
    rb->setDrag(kDrag);
    rb->setAngularDrag(kAngularDrag);
    rb->setInterpolation(true);
    rb->setSleepThresholds(kSleepSpeed, kSleepSpin);
    // The sweep that stops a fast body short of a wall stops each body on its own, pulling the
    // joints apart by up to a metre in a hard hit; a rag doll is slower than the bike it left and
    // does without.
    rb->setContinuousCollision(false);
    bodies_[i] = rb;
  }

  void makeBodies() {
    const Pose& p = pose_;
    const Quat upright = Quat::lookRotation(p.forward, p.up);
    const Vec3 spineDir = direction(p.waist, p.neck, p.up);
    // The chase camera stands behind the hips' heading. With their forward axis across the
    // body (the rider's right), that heading stays level whether the rider lies on the back or
    // on the front, and the camera looks at the body from its side: along a wall the rider has
    // hit, not from behind it.
    addBody(kHips, p.pelvis, Quat::lookRotation(p.right, p.up));
    auto* hips = objects_[kHips]->addComponent<engine::BoxCollider>();
    hips->size = {std::max(p.pelvisSize.z, 0.15f), std::max(p.pelvisSize.y, 0.1f), std::max(p.pelvisSize.x, 0.2f)};
    finishBody(kHips);

    const float spineLength = std::max(engine::distance(p.waist, p.neck), 0.2f);
    addBody(kSpine, (p.waist + p.neck) * 0.5f, Quat::lookRotation(square(spineDir, p.forward, p.right), spineDir));
    auto* torso = objects_[kSpine]->addComponent<engine::BoxCollider>();
    torso->size = {0.34f, spineLength * 0.9f, 0.22f};
    finishBody(kSpine);

    addBody(kHead, p.head, upright);
    objects_[kHead]->addComponent<engine::SphereCollider>()->radius = std::clamp(p.headRadius, 0.08f, 0.2f);
    finishBody(kHead);

    for (int i = kUpperArmL; i < kBodies; ++i) {
      const Bone& b = bones_[i];
      const Vec3 d = direction(b.a, b.b, -p.up);
      addBody(i, (b.a + b.b) * 0.5f, Quat::lookRotation(square(d, p.forward, p.up), d));
      auto* c = objects_[i]->addComponent<engine::CapsuleCollider>();
      c->radius = b.radius;
      c->height = std::max(engine::distance(b.a, b.b), 2 * b.radius + 0.01f);
      c->direction = 1;
      finishBody(i);
      // A thin limb barely resists a turn about its own length, and the solver holds its twist
      // limit badly in a hard hit; as round about its length as across it, it holds better.
      const Vec3 in = bodies_[i]->inertiaTensor();
      bodies_[i]->setInertiaTensor({in.x, std::max(in.y, in.x), in.z});
    }
  }

  // Fills a joint's two frames: on the child, the frame at `at` with `childAxis` and
  // `childSecondary`; on the parent, the frame with `parentAxis` and `parentSecondary` (all world
  // directions as the pose stands).
  void frames(engine::Joint& j, int parent, Vec3 at, Vec3 childAxis, Vec3 childSecondary, Vec3 parentAxis,
              Vec3 parentSecondary) {
    const Transform& c = j.transform();
    const Transform& pt = objects_[parent]->transform();
    j.connectedBody = bodies_[parent];
    j.autoConfigureConnected = false;
    j.anchor = c.inverseTransformPoint(at);
    j.axis = c.inverseTransformDirection(childAxis);
    j.secondaryAxis = c.inverseTransformDirection(childSecondary);
    j.connectedAnchor = pt.inverseTransformPoint(at);
    j.connectedAxis = pt.inverseTransformDirection(parentAxis);
    j.connectedSecondaryAxis = pt.inverseTransformDirection(parentSecondary);
    j.enableProjection = true;
    j.refresh();
  }

  // A cone-twist joint on `child` at `at`: the child's bone along `childDir` may swing away from
  // `centre` within the limits, swing 2 turning about the rider's right-hand axis (bending
  // forward and back) and swing 1 across it; the pose as it stands has no twist.
  void cone(int child, int parent, Vec3 at, Vec3 childDir, Vec3 centre, float swing1, float swing2, float twist) {
    auto* j = objects_[child]->addComponent<engine::ConeTwistJoint>();
    j->swingLimit1 = swing1;
    j->swingLimit2 = swing2;
    j->twistLimit = twist;
    const Vec3 s = square(childDir, pose_.right, pose_.forward);
    frames(*j, parent, at, childDir, s, centre, turnBetween(childDir, centre) * s);
    joined_.emplace_back(child, parent);
  }

  // A hinge on `child` at `at` bending the child's bone (`childDir`) away from the parent's
  // (`parentDir`) about `fallbackAxis`'s side: the angle is the bend, 0 when straight.
  void hinge(int child, int parent, Vec3 at, Vec3 parentDir, Vec3 childDir, Vec3 fallbackAxis, float most) {
    auto* j = objects_[child]->addComponent<engine::HingeJoint>();
    Vec3 axis = cross(parentDir, childDir);
    if (axis.magnitude() < 0.09f) axis = fallbackAxis;  // nearly straight: bend the usual way
    axis = axis.normalized();
    j->minAngle = -2;
    j->maxAngle = most;
    frames(*j, parent, at, axis, square(axis, childDir, pose_.up), axis, square(axis, parentDir, pose_.up));
    joined_.emplace_back(child, parent);
  }

  void makeJoints();
  void keepOverlapsApart();
  void dress(const Object& looks);
  void dressPlain();

  engine::Engine& engine_;
  const Pose& pose_;
  Object* root_ = nullptr;
  Object* armature_ = nullptr;
  Bone bones_[kBodies];
  Object* objects_[kBodies] = {};
  engine::RigidBody* bodies_[kBodies] = {};
  std::vector<std::pair<int, int>> joined_;
};

void Builder::makeJoints() {
  const Pose& p = pose_;
  const Vec3 U = p.up, F = p.forward, R = p.right;
  const Vec3 spineDir = direction(p.waist, p.neck, U);
  // The centre of each joint's range leans the way a body bends most: the spine forward, the
  // shoulders forward and out, the hips well forward (a rider sits with the thighs ahead).
  cone(kSpine, kHips, p.waist, spineDir,
       (U * std::cos(25 * engine::kDeg2Rad) + F * std::sin(25 * engine::kDeg2Rad)).normalized(), 30, 45, 25);
  cone(kHead, kSpine, p.neck, direction(p.neck, p.head, spineDir), spineDir, 35, 45, 50);
  for (int s = 0; s < 2; ++s) {
    const float out = s ? 1.0f : -1.0f;
    const int upperArm = s ? kUpperArmR : kUpperArmL, lowerArm = upperArm + 1;
    const int upperLeg = s ? kUpperLegR : kUpperLegL, lowerLeg = upperLeg + 1;
    const Vec3 armDir = direction(p.shoulder[s], p.elbow[s], -U);
    const Vec3 foreDir = direction(p.elbow[s], p.wrist[s], F);
    const Vec3 thighDir = direction(p.hip[s], p.knee[s], F);
    const Vec3 shinDir = direction(p.knee[s], p.ankle[s], -U);
    cone(upperArm, kSpine, p.shoulder[s], armDir, (-U + F * 0.6f + R * (0.35f * out)).normalized(), 70, 80, 45);
    hinge(lowerArm, upperArm, p.elbow[s], armDir, foreDir, -R, 150);
    cone(upperLeg, kHips, p.hip[s], thighDir,
         (U * -std::cos(60 * engine::kDeg2Rad) + F * std::sin(60 * engine::kDeg2Rad) + R * (0.15f * out)).normalized(),
         40, 75, 30);
    hinge(lowerLeg, upperLeg, p.knee[s], thighDir, shinDir, R, 155);
  }
}

// Bodies that touch in the pose they start in would push each other apart at once: they are kept
// from colliding (joined ones never do).
void Builder::keepOverlapsApart() {
  engine::PhysicsWorld* world = engine::physics(engine_);
  if (!world) return;
  for (int i = 0; i < kBodies; ++i)
    for (int k = i + 1; k < kBodies; ++k) {
      const bool joined = std::any_of(joined_.begin(), joined_.end(), [&](const std::pair<int, int>& j) {
        return (j.first == i && j.second == k) || (j.first == k && j.second == i);
      });
      if (joined) continue;
      const Bone &a = bones_[i], &b = bones_[k];
      if (segmentsDistance(a.a, a.b, b.a, b.b) < a.radius + b.radius + 0.03f)
        world->ignoreCollisions(*bodies_[i], *bodies_[k]);
    }
}

// Copies every visible part of the model onto the body whose bone lies nearest to it.
void Builder::dress(const Object& looks) {
  for (const Part& part : visibleParts(looks)) {
    const Transform& t = part.object->transform();
    const Vec3 at = t.position();
    int nearest = 0;
    float best = std::numeric_limits<float>::max();
    for (int i = 0; i < kBodies; ++i) {
      const float d = segmentDistance(at, bones_[i].a, bones_[i].b) - bones_[i].radius;
      if (d < best) {
        best = d;
        nearest = i;
      }
    }
    Object* copy = engine_.createObject(part.object->name(), objects_[nearest]);
    copy->transform().setPositionAndRotation(at, t.rotation());
    copy->transform().setLocalScale(t.lossyScale());
    const engine::MeshRenderer& from = *part.renderer;
    auto* r = copy->addComponent<engine::MeshRenderer>();
    r->mesh = from.mesh;
    r->color = from.color;
    r->texture = from.texture;
    r->transparent = from.transparent;
    r->vertexColors = from.vertexColors;
    r->unlit = from.unlit;
    if (from.mesh == engine::PrimitiveType::None) {
      auto& source = const_cast<engine::MeshRenderer&>(from);
      if (source.sharedMesh()) r->setMesh(source.sharedMesh());
    }
  }
}

// Without a model to copy, each body shows its own shape.
void Builder::dressPlain() {
  const engine::Color suit{0.85f, 0.85f, 0.88f, 1}, helmet{0.15f, 0.25f, 0.6f, 1};
  for (int i = 0; i < kBodies; ++i) {
    Object* look = engine_.createObject("Look", objects_[i]);
    auto* r = look->addComponent<engine::MeshRenderer>();
    r->color = i == kHead ? helmet : suit;
    if (auto* box = objects_[i]->getComponent<engine::BoxCollider>()) {
      r->mesh = engine::PrimitiveType::Box;
      look->transform().setLocalScale(box->size);
    } else if (auto* ball = objects_[i]->getComponent<engine::SphereCollider>()) {
      r->mesh = engine::PrimitiveType::Sphere;
      look->transform().setLocalScale(Vec3::one() * (ball->radius * 2));
    } else if (auto* cap = objects_[i]->getComponent<engine::CapsuleCollider>()) {
      r->mesh = engine::PrimitiveType::Capsule;
      look->transform().setLocalScale({cap->radius * 2, cap->height * 0.5f, cap->radius * 2});
    }
  }
}

}  // namespace

const std::vector<std::string>& bodyNames() { return kNames; }

Pose readPose(const Object* model, const Transform& bike) {
  const Seat seat;
  Pose p;
  auto at = [&](Vec3 local) { return bike.transformPoint(local); };
  p.right = bike.right();
  p.up = bike.up();
  p.forward = bike.forward();
  p.pelvis = at(seat.pelvis);
  p.waist = at(seat.waist);
  p.neck = at(seat.neck);
  p.head = at(seat.head);
  for (int s = 0; s < 2; ++s) {
    auto side = [&](Vec3 v) { return at(s ? mirror(v) : v); };
    p.shoulder[s] = side(seat.shoulder);
    p.elbow[s] = side(seat.elbow);
    p.wrist[s] = side(seat.wrist);
    p.hip[s] = side(seat.hip);
    p.knee[s] = side(seat.knee);
    p.ankle[s] = side(seat.ankle);
  }
  if (!model) return p;

  const std::vector<Part> parts = visibleParts(*model);
  if (const Object* pelvis = findPart(parts, {"pelvis", "hips"}, -1)) {
    p.pelvis = pelvis->transform().position();
    p.pelvisSize = pelvis->transform().lossyScale();
  }
  if (const Object* torso = findPart(parts, {"torso", "chest", "spine"}, -1))
    endsFrom(*torso, p.pelvis, p.waist, p.neck);
  if (const Object* neck = findPart(parts, {"neck"}, -1)) p.neck = neck->transform().position();
  if (const Object* head = findPart(parts, {"helmet", "head"}, -1)) {
    p.head = head->transform().position();
    const Vec3 sc = head->transform().lossyScale();
    p.headRadius = std::max({sc.x, sc.y, sc.z}) * 0.5f;
  }
  for (int s = 0; s < 2; ++s) {
    Vec3 nearEnd, farEnd;
    if (const Object* upper = findPart(parts, {"upperarm", "upper_arm", "arm_upper"}, s)) {
      endsFrom(*upper, p.neck, p.shoulder[s], p.elbow[s]);
    }
    if (const Object* fore = findPart(parts, {"forearm", "lowerarm", "lower_arm"}, s)) {
      endsFrom(*fore, p.elbow[s], nearEnd, p.wrist[s]);
      p.elbow[s] = (p.elbow[s] + nearEnd) * 0.5f;
    }
    if (const Object* thigh = findPart(parts, {"thigh", "upperleg", "upper_leg"}, s)) {
      endsFrom(*thigh, p.pelvis, p.hip[s], p.knee[s]);
    }
    if (const Object* shin = findPart(parts, {"shin", "lowerleg", "lower_leg", "calf"}, s)) {
      endsFrom(*shin, p.knee[s], nearEnd, p.ankle[s]);
      p.knee[s] = (p.knee[s] + nearEnd) * 0.5f;
    }
  }
  return p;
}

Object* build(engine::Engine& engine, const Pose& pose, const Object* looks) {
  return Builder(engine, pose).build(looks);
}

std::vector<engine::RigidBody*> bodies(const Object& ragdoll) {
  std::vector<engine::RigidBody*> out;
  if (const Object* armature = ragdoll.findChild("Armature"))
    for (const Object* o : armature->children())
      if (auto* rb = o->getComponent<engine::RigidBody>()) out.push_back(rb);
  return out;
}

}  // namespace game::ragdoll
