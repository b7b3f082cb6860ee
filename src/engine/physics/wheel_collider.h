#pragma once
// A wheel on a rigid body: a suspension ray cast down from the wheel centre, a spring and damper,
// tyre friction from slip curves, and the wheel's own spin. The model is written down at the top of
// wheel_collider.cpp.
//
// Units: torques in N·m, spring in N/m, damper in N·s/m, forces in N, distances in metres, the
// steer angle in degrees about the wheel's up axis (positive turns the wheel to the right, clockwise
// seen from above), rpm in turns per minute (positive rolling forwards).
// Slips: forward slip is negative while the tyre drives, positive while it brakes, 0 rolling
// freely; sideways slip is the slip angle in radians, positive when the contact slides to the right.

#include <string>

#include "engine/core/component.h"
#include "engine/core/field_codecs.h"
#include "engine/core/math.h"
#include "engine/core/type_registry.h"

class btCollisionObject;

class btVector3;

namespace engine {

class Collider;
class PhysicsWorld;
class RigidBody;
namespace physics_detail {
struct WheelStep;
}

// The suspension spring. targetPosition is the rest point along the travel: 0 fully extended,
// 1 fully compressed.
struct JointSpring {
  float spring = 35000;
  float damper = 4500;
  float targetPosition = 0.5f;
  bool operator==(const JointSpring&) const = default;
};

// Grip against slip: rising linearly from 0 to the extremum, then linearly to the asymptote, flat
// beyond it; the values are multiples of the tyre's load, scaled by stiffness.
struct WheelFrictionCurve {
  float extremumSlip = 0.4f;
  float extremumValue = 1;
  float asymptoteSlip = 0.8f;
  float asymptoteValue = 0.5f;
  float stiffness = 1;
  bool operator==(const WheelFrictionCurve&) const = default;
  // The grip at |slip|, as a multiple of the load.
  float evaluate(float slip) const;
};

struct WheelHit {
  Vec3 point;
  Vec3 normal;
  Vec3 forwardDir;
  Vec3 sidewaysDir;
  float force = 0;  // suspension force, N
  float forwardSlip = 0;
  float sidewaysSlip = 0;
  Collider* collider = nullptr;
};

class WheelCollider : public Component {
 public:
  // Scene fields (defaults as listed).
  Vec3 center{};  // wheel centre at full compression, object space
  float radius = 0.5f;
  float mass = 20;
  float dampingRate = 0.25f;
  float suspensionDistance = 0.3f;
  float forceAppPointDistance = 0;  // tyre and suspension forces act this far above the contact
  JointSpring suspensionSpring{};
  WheelFrictionCurve forwardFriction{0.4f, 1, 0.8f, 0.5f, 1};
  WheelFrictionCurve sidewaysFriction{0.2f, 1, 0.5f, 0.75f, 1};

  // Set by game code; read every physics step.
  float motorTorque = 0;
  float brakeTorque = 0;
  float steerAngle = 0;

  static void describe(TypeBuilder<WheelCollider>& t);
  ~WheelCollider() override;
  void onEnable() override;
  void onDisable() override;

  float rpm() const;
  bool isGrounded() const { return grounded_; }
  // The contact of the last physics step; false (and a cleared hit) in the air.
  bool getGroundHit(WheelHit& hit) const;
  // Where the wheel is drawn: its centre on the suspension and its steered, spinning rotation.
  void getWorldPose(Vec3& position, Quat& rotation) const;
  // The same pose in the wheel object's own space: what a model hung under it shows. Costs no
  // walk up the hierarchy beyond its scale.
  void getLocalPose(Vec3& position, Quat& rotation) const;
  // 0 fully extended … 1 fully compressed (beyond 1 while bottomed out).
  float suspensionCompression() const { return compression_; }
  RigidBody* attachedRigidBody() const;

  // Physics internals: one physics step of this wheel in phases, each run for every wheel of a
  // body before the next: find the ground and the spring force (all from the same velocities),
  // push the body up, hold it off the bump stops (repeated until no wheel needs it), then the tyre
  // forces (so that each tyre sees the body carried by all its springs, not kicked by one).
  // The segment this step's suspension ray covers; false when the wheel casts none.
  bool sensingRayInternal(const physics_detail::WheelStep& step, btVector3& from, btVector3& to) const;
  void senseStepInternal(physics_detail::WheelStep& step);
  void supportStepInternal(physics_detail::WheelStep& step);
  bool bumpStopStepInternal(physics_detail::WheelStep& step);  // true when it had to act
  void tyreStepInternal(physics_detail::WheelStep& step);
  struct Binding {
    PhysicsWorld* world = nullptr;
    RigidBody* owner = nullptr;
    bool pending = false;
    bool warned = false;  // "no rigid body" logged once
  };
  Binding& bindingInternal() { return binding_; }
  const Binding& bindingInternal() const { return binding_; }
  void resetStateInternal();

 private:
  float spinInertia() const;

  Binding binding_;
  float omega_ = 0;      // spin, rad/s
  float spinAngle_ = 0;  // degrees, for the drawn pose
  float compression_ = 0;
  bool grounded_ = false;
  WheelHit hit_;
  Vec3 wheelCentre_;
  float drop_ = 0;  // how far the centre hangs below `center` along the wheel's up axis, metres
  bool hasPose_ = false;
  // Carried from the suspension phase to the tyre phase.
  const btCollisionObject* ground_ = nullptr;
  Vec3 forcePoint_;
  float travel_ = 0;
  float springForce_ = 0;
  float closing_ = 0;       // speed at which the wheel closes in on the ground, m/s
  bool stopAhead_ = false;  // in the air, but the ground is near enough to reach within this step
};

// The hit's collider may be gone by the time a script looks, so only the contact is shown.
template <>
struct FieldCodec<WheelHit> {
  static const char* kind() { return "wheel ground hit"; }
  static std::string text(const WheelHit& h) {
    if (!h.collider) return "none";
    return "point " + FieldCodec<Vec3>::text(h.point) + ", normal " + FieldCodec<Vec3>::text(h.normal) + ", force " +
           formatGeneral(h.force);
  }
  static bool equals(const WheelHit& h, std::string_view s) { return text(h) == s; }
  static Object* target(const WheelHit&) { return nullptr; }
};

template <>
struct FieldCodec<JointSpring> : CodecDefaults<JointSpring> {
  static const char* kind() { return "suspension spring"; }
  static void read(JointSpring& v, const nlohmann::json& j, FieldContext& ctx);
  static std::string text(const JointSpring& v);
  static void parse(JointSpring& v, std::string_view s);
};

template <>
struct FieldCodec<WheelFrictionCurve> : CodecDefaults<WheelFrictionCurve> {
  static const char* kind() { return "friction curve"; }
  static void read(WheelFrictionCurve& v, const nlohmann::json& j, FieldContext& ctx);
  static std::string text(const WheelFrictionCurve& v);
  static void parse(WheelFrictionCurve& v, std::string_view s);
};

}  // namespace engine
