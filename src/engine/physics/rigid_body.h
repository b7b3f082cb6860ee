#pragma once
// A rigid body: gives its object mass and lets the physics world move it. Its shape is made of the
// colliders at and below its object (down to the next rigid body).
//
// Conventions:
//  - Velocities are world-space metres per second; angular velocities world-space radians per
//    second (the rotation axis times the rate, turning like Quat::angleAxis with a positive angle).
//  - Drag: each physics step the velocity is divided by (1 + drag × step), the angular velocity by
//    (1 + angularDrag × step), before forces act.
//  - The centre of mass is a point in the object's local space; unless set, it is the
//    volume-weighted centre of the colliders. It may lie outside every collider and may be moved at
//    any time: the body then turns about the new point, without a jolt (the velocity of the new
//    point is the velocity it already had).
//  - The inertia tensor is the diagonal of the inertia about the centre of mass in the object's
//    axes (kg·m²). Unless written, it follows the colliders, the mass and the centre of mass;
//    once written it stays as written through later changes of centre of mass or mass.
//  - The object's transform always holds the pose of the last physics step; moving the transform
//    from code teleports the body (its velocity stays). interpolatedPose() gives the pose between
//    the last two steps for drawing.
//  - A kinematic body follows its transform and pushes dynamic bodies; forces do not move it.
//  - A body that is not solid to bodies still stands on static geometry and meets triggers, but
//    passes through every other body, ray casts and wheels look through it, and its own wheels
//    stand on static geometry only: a vehicle put down where another one stands waits in it
//    without either being pushed away.

#include "engine/core/component.h"
#include "engine/core/field_codecs.h"
#include "engine/core/math.h"
#include "engine/core/type_registry.h"

class btRigidBody;

namespace engine {

class PhysicsWorld;
namespace physics_detail {
struct BodyRecord;
}

enum class ForceMode {
  Force,           // newtons, scaled by the step and divided by the mass
  Acceleration,    // metres per second², scaled by the step
  Impulse,         // newton-seconds, divided by the mass, applied at once
  VelocityChange,  // metres per second, applied at once
};

// A scene-settable vector that may be left unset (automatic).
struct OptionalVec3 {
  bool set = false;
  Vec3 value;
  bool operator==(const OptionalVec3&) const = default;
};

template <>
struct FieldCodec<OptionalVec3> : CodecDefaults<OptionalVec3> {
  static const char* kind() { return "3-vector or null"; }
  static void read(OptionalVec3& v, const nlohmann::json& j, FieldContext& ctx) {
    if (j.is_null()) {
      v = {};
      return;
    }
    FieldCodec<Vec3>::read(v.value, j, ctx);
    v.set = true;
  }
  static std::string text(const OptionalVec3& v) { return v.set ? FieldCodec<Vec3>::text(v.value) : "auto"; }
  static void parse(OptionalVec3& v, std::string_view s) {
    if (s == "auto" || s == "null") {
      v = {};
      return;
    }
    FieldCodec<Vec3>::parse(v.value, s);
    v.set = true;
  }
  static bool equals(const OptionalVec3& v, std::string_view s) {
    return text(v) == s || (v.set && FieldCodec<Vec3>::equals(v.value, s));
  }
};

class RigidBody : public Component {
 public:
  static void describe(TypeBuilder<RigidBody>& t);
  ~RigidBody() override;
  void onEnable() override;
  void onDisable() override;

  float mass() const { return mass_; }
  void setMass(float kg);
  float drag() const { return drag_; }
  void setDrag(float d) { drag_ = d < 0 ? 0 : d; }
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float d) { angularDrag_ = d < 0 ? 0 : d; }
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool on);
  bool isKinematic() const { return isKinematic_; }
  void setKinematic(bool on);
  bool interpolation() const { return interpolate_; }
  void setInterpolation(bool on) { interpolate_ = on; }
  bool continuousCollision() const { return continuous_; }
  void setContinuousCollision(bool on);
  bool solidToBodies() const { return solidToBodies_; }
  void setSolidToBodies(bool on);
  // Off: trigger volumes neither notice the body nor report it, and the physics step spends
  // nothing on testing it against them (a car that finds its zones by itself).
  bool detectTriggers() const { return detectTriggers_; }
  void setDetectTriggers(bool on);
  // Below both speeds (m/s, rad/s) for two seconds a body goes to sleep, with everything it
  // touches or is joined to; a jointed body such as a rag doll jitters too much for the defaults.
  float sleepLinearThreshold() const { return sleepLinear_; }
  float sleepAngularThreshold() const { return sleepAngular_; }
  void setSleepThresholds(float linear, float angular);

  Vec3 velocity() const;
  void setVelocity(Vec3 v);
  Vec3 angularVelocity() const;
  void setAngularVelocity(Vec3 w);
  // The velocity of a world point moving with the body.
  Vec3 pointVelocity(Vec3 worldPoint) const;

  Vec3 centerOfMass() const;
  void setCenterOfMass(Vec3 local);
  void resetCenterOfMass();
  Vec3 worldCenterOfMass() const;
  Vec3 inertiaTensor() const;
  void setInertiaTensor(Vec3 diagonal);
  void resetInertiaTensor();

  // The object's pose; setting it teleports the body.
  Vec3 position() const;
  Quat rotation() const;
  void setPosition(Vec3 p);
  void setRotation(Quat q);

  void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void addRelativeForce(Vec3 localForce, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
  void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  void addRelativeTorque(Vec3 localTorque, ForceMode mode = ForceMode::Force);

  void sleep();
  void wakeUp();
  bool isSleeping() const;

  // The pose to draw `alpha` (0 … 1) of a step after the last physics step: between the last two
  // steps' poses while interpolating, the last step's pose otherwise. PhysicsWorld gives alpha.
  void interpolatedPose(float alpha, Vec3& position, Quat& rotation) const;

  // Physics internals.
  struct Binding {
    PhysicsWorld* world = nullptr;
    physics_detail::BodyRecord* record = nullptr;
  };
  Binding& bindingInternal() { return binding_; }
  const Binding& bindingInternal() const { return binding_; }
  const OptionalVec3& centerOfMassSettingInternal() const { return centerOfMass_; }
  bool inertiaWrittenInternal() const { return inertiaWritten_; }
  Vec3 writtenInertiaInternal() const { return inertia_; }
  Vec3 pendingVelocityInternal() const { return velocity_; }
  Vec3 pendingAngularVelocityInternal() const { return angularVelocity_; }

 private:
  // The live Bullet body after placing anything pending, or nullptr while the body is not simulated.
  btRigidBody* live() const;
  void applyForce(Vec3 worldForce, ForceMode mode, const Vec3* worldPoint);
  void applyTorque(Vec3 worldTorque, ForceMode mode);

  float mass_ = 1;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  bool interpolate_ = false;
  bool continuous_ = true;
  bool solidToBodies_ = true;
  bool detectTriggers_ = true;
  float sleepLinear_ = 0.05f;
  float sleepAngular_ = 0.05f;
  OptionalVec3 centerOfMass_;
  bool inertiaWritten_ = false;
  Vec3 inertia_{1, 1, 1};
  // Kept while the body is not simulated, and handed to Bullet when it is.
  Vec3 velocity_;
  Vec3 angularVelocity_;
  Binding binding_;
};

}  // namespace engine
