// The wheel model, run once per physics step (dt) for each wheel of a rigid body.
//
// Suspension. The wheel object's up axis u points away from the road; `center` (object space) is
// the wheel centre C at full compression, and the wheel hangs down to C − u·d at full extension
// (d = suspensionDistance, r = radius). A ray along −u finds the ground at a distance h below C;
// the wheel is grounded while h ≤ d + r. Its travel is x = d + r − h (0 extended, d compressed).
// The spring pushes with F = max(0, k·(min(x, d) − t·d) + c·v) along the contact normal n, where k
// is the spring, c the damper, t the target position and v the speed at which the suspension
// compresses: the contact's approach along the ground normal n, over n·u (so that riding fast on
// a pitched body is no compression); the damper never takes out more than the wheel's share of
// that speed within a step. Surfaces steeper than 60 degrees from u (walls) hold no wheel. F is the tyre's load. Forces
// act at the contact point raised by forceAppPointDistance along u.
//
// Bump stop. The wheel may close in on the ground within one step only by the distance it has
// left before its stop (h − r, which is d − x once it touches); an impulse at the contact takes
// away any faster approach, so a falling body comes to rest on the stops instead of passing them,
// and past them it backs out over a few steps. The ray reaches r plus the distance C falls in this
// step above C and d + r plus that distance below it: a wheel falling faster than its travel per
// step is caught before it meets the ground, and one that is already past it still finds it.
//
// Tyre. Forward f = normalize(right × n) and sideways s = n × f, right being the wheel's x axis
// turned by the steer angle about u. With the contact's velocity over the ground along them, vf
// and vs, and the wheel spin ω (rad/s, positive rolling forwards):
//   forward slip  = (vf − ω·r) / max(|vf|, |ω·r|, v0)   negative driving (−1 spinning on the spot),
//                                                      positive braking (+1 locked)
//   sideways slip = atan2(vs, max(|vf|, v0))             the slip angle, radians
// with v0 = 0.2 m/s. Each slip is divided by its curve's extremum slip and the two make one
// combined slip ρ; each direction takes its share (its part of ρ) of its curve's value at ρ, times
// the load (a friction ellipse: a spinning or locked wheel loses side grip, so the tyre can slide).
// Each impulse is then capped at what would bring its slip to zero within the step (forwards, the
// body and the wheel's spin share it, unless the brake holds the wheel), which keeps stiff tyres
// steady at low speed.
//
// Spin. Inertia I = mass·r²/2. Each step the motor torque adds motor·dt/I, the road's reaction to
// the forward force takes F_f·r·dt/I, the damping rate slows the wheel (ω /= 1 + dampingRate·dt/I),
// and then the brake takes up to brake·dt/I off |ω| without ever reversing it: past that the wheel
// stays locked for the step. rpm = ω·60/2π; rolling freely, ω·r matches the ground speed.
//
// The wheels of one body go through each phase together: every spring from the same velocities,
// then the bump stops (a few rounds, each wheel seeing what the others left), then the tyres in
// turn. Everything acts as impulses at the contact, mirrored onto a dynamic body underneath.

#include "engine/physics/wheel_collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/json_text.h"
#include "engine/core/object.h"
#include "engine/physics/bullet_bridge.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/ray_query.h"
#include "engine/physics/rigid_body.h"

namespace engine {

using physics_detail::toBt;
using physics_detail::toVec3;

namespace {

constexpr float kSlipFloor = 0.2f;  // m/s: below this speed slips are measured against it
constexpr float kLiftRate = 0.2f;   // share of an overlap a bottomed wheel lifts out per step
constexpr float kMaxLift = 1.0f;    // m/s
constexpr float kMinExtremum = 1e-4f;

// An impulse on the vehicle at `at`, and the opposite one on a dynamic ground body.
struct WheelContact {
  btRigidBody& body;
  btRigidBody* ground;  // dynamic ground, or nullptr
  const btCollisionObject* groundObject;
  btVector3 at;

  btVector3 velocity() const {
    btVector3 v = body.getVelocityInLocalPoint(at - body.getCenterOfMassPosition());
    if (const btRigidBody* g = btRigidBody::upcast(groundObject))
      v -= g->getVelocityInLocalPoint(at - g->getCenterOfMassPosition());
    return v;
  }
  // How much the contact's relative speed along `dir` changes per unit impulse.
  float denominator(const btVector3& dir) const {
    float k = body.computeImpulseDenominator(at, dir);
    if (ground) k += ground->computeImpulseDenominator(at, dir);
    return k;
  }
  void apply(const btVector3& impulse) const {
    body.applyImpulse(impulse, at - body.getCenterOfMassPosition());
    if (ground) {
      ground->applyImpulse(-impulse, at - ground->getCenterOfMassPosition());
      ground->activate();
    }
  }
};

WheelContact contactFor(btRigidBody& body, const btCollisionObject* groundObject, const btVector3& at) {
  btRigidBody* ground = const_cast<btRigidBody*>(btRigidBody::upcast(groundObject));
  return WheelContact{body, ground && ground->getInvMass() > 0 ? ground : nullptr, groundObject, at};
}

// Scripts set these fields as JSON text; the codecs need nothing from a scene to read them.
class NoContext : public FieldContext {
 public:
  Engine& engine() override { throw FieldError("no engine to resolve against"); }
  void resolveObject(std::string, std::function<std::string(Object&)>) override {}
};

template <class T>
void parseJsonText(T& v, std::string_view s) {
  std::string error;
  const std::optional<nlohmann::json> j = parseJson(s, "", error);
  if (!j) throw FieldError("'" + std::string(s) + "' is not a JSON object: " + error);
  NoContext ctx;
  FieldCodec<T>::read(v, *j, ctx);
}

float readNumber(const nlohmann::json& j, const char* key) {
  if (!j.is_number()) throw FieldError(std::string("'") + key + "' must be a number");
  try {
    return codec_detail::toFloat(j);
  } catch (const FieldError& e) {
    throw FieldError(std::string("'") + key + "': " + e.what());
  }
}

}  // namespace

float WheelFrictionCurve::evaluate(float slip) const {
  const float s = std::fabs(slip);
  const float ex = std::max(extremumSlip, kMinExtremum);
  float v;
  if (s <= ex) {
    v = extremumValue * s / ex;
  } else if (s < asymptoteSlip) {
    const float t = (s - ex) / (asymptoteSlip - ex);
    v = extremumValue + (asymptoteValue - extremumValue) * t;
  } else {
    v = asymptoteValue;
  }
  return v * std::max(stiffness, 0.0f);
}

void WheelCollider::describe(TypeBuilder<WheelCollider>& t) {
  t.field("center", &WheelCollider::center);
  t.field("radius", &WheelCollider::radius);
  t.field("mass", &WheelCollider::mass);
  t.field("dampingRate", &WheelCollider::dampingRate);
  t.field("suspensionDistance", &WheelCollider::suspensionDistance);
  t.field("forceAppPointDistance", &WheelCollider::forceAppPointDistance);
  t.field("suspensionSpring", &WheelCollider::suspensionSpring);
  t.field("forwardFriction", &WheelCollider::forwardFriction);
  t.field("sidewaysFriction", &WheelCollider::sidewaysFriction);
  t.field("motorTorque", &WheelCollider::motorTorque);
  t.field("brakeTorque", &WheelCollider::brakeTorque);
  t.field("steerAngle", &WheelCollider::steerAngle);
}

WheelCollider::~WheelCollider() {
  if (binding_.world) binding_.world->removeWheel(*this);
}

void WheelCollider::onEnable() {
  if (PhysicsWorld* world = physics(engine())) world->addWheel(*this);
}

void WheelCollider::onDisable() {
  if (binding_.world) binding_.world->removeWheel(*this);
  resetStateInternal();
}

void WheelCollider::resetStateInternal() {
  omega_ = 0;
  stopAhead_ = false;
  compression_ = 0;
  grounded_ = false;
  hit_ = {};
  hasPose_ = false;
}

float WheelCollider::rpm() const { return omega_ * 60.0f / (2 * kPi); }

bool WheelCollider::getGroundHit(WheelHit& hit) const {
  hit = grounded_ ? hit_ : WheelHit{};
  return grounded_;
}

RigidBody* WheelCollider::attachedRigidBody() const {
  if (!binding_.world) return nullptr;
  binding_.world->flush();
  return binding_.owner;
}

namespace {

// The steer about the wheel's up axis after the spin about its axle, both in degrees: the product
// of the two turns written out, which is of unit length as it stands. Every wheel model of every
// car is posed with it each frame.
Quat steerThenSpin(float steerDegrees, float spinDegrees) {
  const float s = steerDegrees * kDeg2Rad * 0.5f, p = spinDegrees * kDeg2Rad * 0.5f;
  const float ss = std::sin(s), cs = std::cos(s), sp = std::sin(p), cp = std::cos(p);
  return {cs * sp, ss * cp, -ss * sp, cs * cp};
}

}  // namespace

void WheelCollider::getLocalPose(Vec3& position, Quat& rotation) const {
  const float sy = transform().lossyScale().y;
  const float drop = hasPose_ ? drop_ : suspensionDistance;
  position = center - Vec3::up() * (std::fabs(sy) > 1e-9f ? drop / sy : drop);
  rotation = steerThenSpin(steerAngle, spinAngle_);
}

void WheelCollider::getWorldPose(Vec3& position, Quat& rotation) const {
  const Transform& t = transform();
  const Quat q = t.rotation();
  position = hasPose_ ? wheelCentre_ : t.transformPoint(center) - (q * Vec3::up()) * suspensionDistance;
  rotation = (q * Quat::angleAxis(steerAngle, Vec3::up()) * Quat::angleAxis(spinAngle_, Vec3::right())).normalized();
}

float WheelCollider::spinInertia() const {
  const float r = std::max(radius, 0.01f);
  return std::max(mass, 0.01f) * r * r * 0.5f;  // a solid disc
}

namespace {

// Where the wheel's centre at full compression is this step, its up axis, and how far the body's
// fall within the step carries it.
struct SensingFrame {
  Vec3 c, up;
  float fall = 0;
};

SensingFrame sensingFrame(const WheelCollider& w, const physics_detail::WheelStep& step) {
  const Transform& t = w.transform();
  SensingFrame f;
  f.up = t.rotation() * Vec3::up();
  f.c = t.transformPoint(w.center);
  if (step.body) {
    const btRigidBody& body = *step.body;
    const btVector3 bc = toBt(f.c), bu = toBt(f.up);
    f.fall = std::max(0.0f, -body.getVelocityInLocalPoint(bc - body.getCenterOfMassPosition()).dot(bu)) * step.dt;
  }
  return f;
}

}  // namespace

bool WheelCollider::sensingRayInternal(const physics_detail::WheelStep& step, btVector3& from, btVector3& to) const {
  if (!step.body || !step.world) return false;
  const SensingFrame f = sensingFrame(*this, step);
  const float r = std::max(radius, 0.01f);
  const float d = std::max(suspensionDistance, 0.0f);
  from = toBt(f.c) + toBt(f.up) * (r + f.fall);
  to = toBt(f.c) - toBt(f.up) * (d + r + f.fall);
  return true;
}

void WheelCollider::senseStepInternal(physics_detail::WheelStep& step) {
  const float dt = step.dt;
  const float r = std::max(radius, 0.01f);
  const float d = std::max(suspensionDistance, 0.0f);
  const float inertia = spinInertia();

  const SensingFrame f = sensingFrame(*this, step);
  const Vec3 up = f.up;
  const Vec3 c = f.c;
  grounded_ = false;
  stopAhead_ = false;
  hit_ = {};
  compression_ = 0;
  ground_ = nullptr;
  wheelCentre_ = c - up * d;
  drop_ = d;
  hasPose_ = true;

  omega_ += motorTorque * dt / inertia;
  if (!step.body || !step.world) return;

  btRigidBody& body = *step.body;
  const btVector3 bc = toBt(c), bu = toBt(up);
  const float lift = r + f.fall;
  const float reach = d + r + f.fall;
  const btVector3 from = bc + bu * lift, to = bc - bu * reach;
  physics_detail::RayQuery ray(from, to, step.owner, false);
  if (step.owner && !step.owner->solidToBodies()) ray.skipBodies();
  if (step.candidates) physics_detail::castRayAmong(*step.candidates, from, to, ray);
  else physics_detail::castRay(*step.world, from, to, ray);
  if (!ray.hasHit()) return;

  const float h = ray.m_closestHitFraction * (lift + reach) - lift;
  btVector3 n = ray.m_hitNormalWorld.normalized();
  if (n.dot(bu) < 0) n = -n;
  // A wall is no road: a surface tilted more than 60 degrees from the wheel's up holds nothing.
  if (n.dot(bu) < 0.5f) return;
  const WheelContact contact =
      contactFor(body, ray.m_collisionObject, ray.m_hitPointWorld + bu * forceAppPointDistance);
  ground_ = ray.m_collisionObject;
  forcePoint_ = toVec3(contact.at);
  travel_ = d + r - h;
  hit_.normal = toVec3(n);
  if (h > d + r) {
    // Not touching yet, but falling fast enough to get there within this step.
    stopAhead_ = true;
    return;
  }

  grounded_ = true;
  compression_ = d > 0 ? travel_ / d : 1;
  drop_ = std::clamp(h - r, 0.0f, d);
  wheelCentre_ = c - up * drop_;

  closing_ = -contact.velocity().dot(n) / std::max(n.dot(bu), 0.5f);
  springForce_ = suspensionSpring.spring * (std::min(travel_, d) - suspensionSpring.targetPosition * d);
  hit_.point = toVec3(ray.m_hitPointWorld);
  hit_.collider = ray.hitCollider();
}

void WheelCollider::supportStepInternal(physics_detail::WheelStep& step) {
  if (!grounded_ || !step.body) return;
  const WheelContact contact = contactFor(*step.body, ground_, toBt(forcePoint_));
  const btVector3 n = toBt(hit_.normal);
  // A damper acting on the velocity of the step before would overshoot on a light or long body
  // (a bike pitching about a low centre of mass): no wheel takes out more than its share of the
  // closing speed at its contact within one step.
  float damping = suspensionSpring.damper * closing_;
  const float k = contact.denominator(n);
  if (k > 0) {
    const float most = std::fabs(closing_) / (k * static_cast<float>(std::max(step.groundedWheels, 1)) * step.dt);
    damping = std::clamp(damping, -most, most);
  }
  hit_.force = std::max(0.0f, springForce_ + damping);
  contact.apply(n * (hit_.force * step.dt));
}

bool WheelCollider::bumpStopStepInternal(physics_detail::WheelStep& step) {
  if (!(grounded_ || stopAhead_) || !step.body) return false;
  const WheelContact contact = contactFor(*step.body, ground_, toBt(forcePoint_));
  const btVector3 n = toBt(hit_.normal);
  // The wheel may close in this step only by the travel it has left; past the stop it backs out.
  const float left = std::max(suspensionDistance, 0.0f) - travel_;
  const float allowed = left >= 0 ? left / step.dt : std::max(left * kLiftRate / step.dt, -kMaxLift);
  const float closing = -contact.velocity().dot(n);
  const float k = contact.denominator(n);
  if (closing <= allowed + 1e-4f || k <= 0) return false;
  contact.apply(n * ((closing - allowed) / k));
  return true;
}

void WheelCollider::tyreStepInternal(physics_detail::WheelStep& step) {
  const float dt = step.dt;
  const float r = std::max(radius, 0.01f);
  const float inertia = spinInertia();
  // The spin the brake can take away in this step.
  const float brake = std::max(brakeTorque, 0.0f) * dt / inertia;

  if (grounded_ && step.body) {
    const WheelContact contact = contactFor(*step.body, ground_, toBt(forcePoint_));
    const btVector3 n = toBt(hit_.normal);
    const Quat steered = transform().rotation() * Quat::angleAxis(steerAngle, Vec3::up());
    btVector3 fwd = toBt(steered * Vec3::right()).cross(n);
    const float fwdLength = fwd.length();
    if (fwdLength > 1e-3f) {
      fwd /= fwdLength;
      const btVector3 side = n.cross(fwd);
      const btVector3 v = contact.velocity();
      const float vf = v.dot(fwd), vs = v.dot(side);
      const float surface = omega_ * r;
      const float slipSpeed = vf - surface;
      const float forwardSlip = slipSpeed / std::max({std::fabs(vf), std::fabs(surface), kSlipFloor});
      const float sidewaysSlip = std::atan2(vs, std::max(std::fabs(vf), kSlipFloor));

      float forwardForce = 0, sideForce = 0;
      const float nf = forwardSlip / std::max(forwardFriction.extremumSlip, kMinExtremum);
      const float ns = sidewaysSlip / std::max(sidewaysFriction.extremumSlip, kMinExtremum);
      const float combined = std::sqrt(nf * nf + ns * ns);
      if (hit_.force > 0 && combined > 1e-6f) {
        forwardForce =
            -(nf / combined) * forwardFriction.evaluate(combined * forwardFriction.extremumSlip) * hit_.force;
        sideForce = -(ns / combined) * sidewaysFriction.evaluate(combined * sidewaysFriction.extremumSlip) * hit_.force;
      }

      // Never more than what stops the slip within this step. A wheel the brake holds takes none of
      // the impulse into its spin: the body alone must stop sliding.
      float forwardImpulse = forwardForce * dt;
      const bool held = std::fabs(omega_) <= brake;
      const float stopForward = -slipSpeed / (contact.denominator(fwd) + (held ? 0.0f : r * r / inertia));
      if (std::fabs(forwardImpulse) > std::fabs(stopForward)) forwardImpulse = stopForward;
      float sideImpulse = sideForce * dt;
      const float kSide = contact.denominator(side);
      const float stopSide = kSide > 0 ? -vs / kSide : 0;
      if (std::fabs(sideImpulse) > std::fabs(stopSide)) sideImpulse = stopSide;
      contact.apply(fwd * forwardImpulse + side * sideImpulse);
      omega_ -= forwardImpulse * r / inertia;

      hit_.forwardDir = toVec3(fwd);
      hit_.sidewaysDir = toVec3(side);
      hit_.forwardSlip = forwardSlip;
      hit_.sidewaysSlip = sidewaysSlip;
    }
  }

  if (dampingRate > 0) omega_ /= 1 + dampingRate * dt / inertia;
  if (std::fabs(omega_) <= brake) omega_ = 0;
  else omega_ -= std::copysign(brake, omega_);
  spinAngle_ = std::fmod(spinAngle_ + omega_ * dt * kRad2Deg, 360.0f);
}

// ---- field codecs -----------------------------------------------------------------------------

void FieldCodec<JointSpring>::read(JointSpring& v, const nlohmann::json& j, FieldContext&) {
  if (!j.is_object()) throw FieldError("expected an object with spring, damper and targetPosition");
  JointSpring out = v;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    if (key == "spring") out.spring = readNumber(*it, "spring");
    else if (key == "damper") out.damper = readNumber(*it, "damper");
    else if (key == "targetPosition") out.targetPosition = readNumber(*it, "targetPosition");
    else throw FieldError("unknown key '" + key + "' (expected spring, damper, targetPosition)");
  }
  v = out;
}

std::string FieldCodec<JointSpring>::text(const JointSpring& v) {
  return "{\"spring\": " + formatGeneral(v.spring) + ", \"damper\": " + formatGeneral(v.damper) +
         ", \"targetPosition\": " + formatGeneral(v.targetPosition) + "}";
}

void FieldCodec<JointSpring>::parse(JointSpring& v, std::string_view s) { parseJsonText(v, s); }

void FieldCodec<WheelFrictionCurve>::read(WheelFrictionCurve& v, const nlohmann::json& j, FieldContext&) {
  if (!j.is_object())
    throw FieldError("expected an object with extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, stiffness");
  WheelFrictionCurve out = v;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    if (key == "extremumSlip") out.extremumSlip = readNumber(*it, "extremumSlip");
    else if (key == "extremumValue") out.extremumValue = readNumber(*it, "extremumValue");
    else if (key == "asymptoteSlip") out.asymptoteSlip = readNumber(*it, "asymptoteSlip");
    else if (key == "asymptoteValue") out.asymptoteValue = readNumber(*it, "asymptoteValue");
    else if (key == "stiffness") out.stiffness = readNumber(*it, "stiffness");
    else
      throw FieldError("unknown key '" + key +
                       "' (expected extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, stiffness)");
  }
  v = out;
}

std::string FieldCodec<WheelFrictionCurve>::text(const WheelFrictionCurve& v) {
  return "{\"extremumSlip\": " + formatGeneral(v.extremumSlip) +
         ", \"extremumValue\": " + formatGeneral(v.extremumValue) +
         ", \"asymptoteSlip\": " + formatGeneral(v.asymptoteSlip) +
         ", \"asymptoteValue\": " + formatGeneral(v.asymptoteValue) + ", \"stiffness\": " + formatGeneral(v.stiffness) +
         "}";
}

void FieldCodec<WheelFrictionCurve>::parse(WheelFrictionCurve& v, std::string_view s) { parseJsonText(v, s); }

}  // namespace engine
