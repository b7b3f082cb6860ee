/*
 * Runs the ride in fixed steps: onStart scales the power settings and records the rest values,
 * then onPhysicsStep reads the hub and works through numbered stages whose order matters, since
 * later stages overwrite torques and mass shifts set by earlier ones. The CoM marker and
 * tmpMassShift carry over between steps, so a rider lean read late in one step shapes the drive
 * and braking of the next. Moving the marker alone changes nothing physical until
 * applyCenterOfMass copies it into the body.
 */
#include "game/bike/bike_controller.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/mathf.h"
#include "engine/physics/physics_world.h"

namespace game {

void BikeController::describe(engine::TypeBuilder<BikeController>& t) {
  t.field("coll_frontWheel", &BikeController::coll_frontWheel)
      .field("coll_rearWheel", &BikeController::coll_rearWheel)
      .field("meshFrontWheel", &BikeController::meshFrontWheel)
      .field("meshRearWheel", &BikeController::meshRearWheel)
      .field("isFrontWheelInAir", &BikeController::isFrontWheelInAir)
      .field("stiffPowerGain", &BikeController::stiffPowerGain)
      .field("tmpMassShift", &BikeController::tmpMassShift)
      .field("crashed", &BikeController::crashed)
      .field("CoM", &BikeController::CoM)
      .field("normalCoM", &BikeController::normalCoM)
      .field("rearPendulumn", &BikeController::rearPendulumn)
      .field("steeringWheel", &BikeController::steeringWheel)
      .field("tempSteeringWheel", &BikeController::tempSteeringWheel)
      .field("suspensionFront_down", &BikeController::suspensionFront_down)
      .field("normalFrontSuspSpring", &BikeController::normalFrontSuspSpring)
      .field("normalRearSuspSpring", &BikeController::normalRearSuspSpring)
      .field("forgeBlocked", &BikeController::forgeBlocked)
      .field("baseDistance", &BikeController::baseDistance)
      .field("wheelbarRestrictCurve", &BikeController::wheelbarRestrictCurve)
      .field("tempMaxWheelAngle", &BikeController::tempMaxWheelAngle)
      .property("wheelCCenter", &BikeController::wheelCCenter)
      .property("hit", &BikeController::hit)
      .field("bikeSpeed", &BikeController::bikeSpeed)
      .field("isReverseOn", &BikeController::isReverseOn)
      .field("frontBrakePower", &BikeController::frontBrakePower)
      .field("EngineTorque", &BikeController::EngineTorque)
      .field("airRes", &BikeController::airRes)
      .field("MaxEngineRPM", &BikeController::MaxEngineRPM)
      .field("EngineRedline", &BikeController::EngineRedline)
      .field("MinEngineRPM", &BikeController::MinEngineRPM)
      .field("EngineRPM", &BikeController::EngineRPM)
      .field("GearRatio", &BikeController::GearRatio)
      .field("CurrentGear", &BikeController::CurrentGear)
      .property("ctrlHub", &BikeController::ctrlHub)
      .property("outsideControls", &BikeController::outsideControls)
      .property("m_body", &BikeController::m_body)
      .field("EspText", &BikeController::EspText)
      .field("ESP", &BikeController::ESP);
}

// Angles are handled as 0 to 360, so a tilt of 10 degrees to the other side reads as 350. The
// thresholds in onPhysicsStep rely on this.
float BikeController::lean() const { return transform().localEulerAngles().z; }
float BikeController::pitch() const { return transform().localEulerAngles().x; }

void BikeController::applyCenterOfMass() { m_body->setCenterOfMass(CoM->localPosition()); }

void BikeController::onStart() {
  outsideControls = findControlHub(engine(), ctrlHub);
  engine::RigidBody* body = object().getComponent<engine::RigidBody>();
  m_body = body;
  // Moving the centre of mass must not change how the bike turns: keep the inertia as it was.
  const engine::Vec3 inertia = m_body->inertiaTensor();
  applyCenterOfMass();
  m_body->setInertiaTensor(inertia);
  m_body->setInterpolation(true);
  // Both powers are scaled in place, so this must run once per bike. Code that compares against
  // frontBrakePower sees the scaled value.
  frontBrakePower *= 30;
  EngineTorque *= 20;
  normalRearSuspSpring = static_cast<int>(coll_rearWheel->suspensionSpring.spring);
  normalFrontSuspSpring = static_cast<int>(coll_frontWheel->suspensionSpring.spring);
  // Wheelbase along the bike's local z, used to size the wheelie shift.
  baseDistance = coll_frontWheel->transform().localPosition().z - coll_rearWheel->transform().localPosition().z;
  tempSteeringWheel->setRotation(steeringWheel->rotation());
}

void BikeController::onPhysicsStep() {
  // Each scene reference is reached only where the step first needs it: a missing one stops the
  // step there, and what the step wrote before it stays.
  auto setMarker = [this](std::optional<float> x, std::optional<float> y, std::optional<float> z) {
    // An empty optional leaves that axis as it was.
    engine::Transform& marker = *CoM;
    engine::Vec3 p = marker.localPosition();
    if (x) p.x = *x;
    if (y) p.y = *y;
    if (z) p.z = *z;
    marker.setLocalPosition(p);
  };

  // 1-3. Engine speed, gears, stability mode.
  engine::WheelCollider& rear = *coll_rearWheel;
  // at() throws when CurrentGear is outside GearRatio, which ends the step before any wheel is
  // posed.
  EngineRPM = rear.rpm() * GearRatio.at(static_cast<size_t>(CurrentGear));
  // Past the redline the reading becomes MaxEngineRPM, which is enough to make ShiftGears look for
  // another gear.
  if (EngineRPM > EngineRedline) EngineRPM = MaxEngineRPM;
  ShiftGears();
  controlHub& hub = *outsideControls;
  ESP = hub.ESPMode;

  // 4-6. Wheels, swing arm and fork follow the suspension.
  engine::WheelCollider& front = *coll_frontWheel;
  // The wheels go first: the arm and fork below copy their positions, and the front call can
  // refresh isFrontWheelInAir for the braking and coasting stages.
  ApplyLocalPositionToVisuals(front);
  ApplyLocalPositionToVisuals(rear);
  {
    engine::Transform& arm = *rearPendulumn;
    const engine::Vec3 e = arm.localEulerAngles();
    // A wheel at local y 0.05 gives 0.05 * 100 - 8 = -3 degrees.
    arm.setLocalRotation(engine::Quat::euler(meshRearWheel->transform().localPosition().y * 100 - 8, e.y, e.z));
    engine::Transform& fork = *suspensionFront_down;
    engine::Vec3 fp = fork.localPosition();
    fp.y = meshFrontWheel->transform().localPosition().y - 0.15f;
    fork.setLocalPosition(fp);
    engine::Vec3 wp = meshFrontWheel->transform().localPosition();
    // Shifts the wheel along the slanted fork: none at fork y -0.4, and -0.02 in z at y -0.3.
    wp.z += (fork.localPosition().y + 0.4f) / -5.0f;
    meshFrontWheel->transform().setLocalPosition(wp);
  }

  // 7-8. Air resistance and the speed read-out.
  engine::RigidBody& body = *m_body;
  const float speed = body.velocity().magnitude();
  if (!crashed) {
    // With airRes 1, 42 m/s gives a drag of 0.2 and an angular drag of 9.1. After a crash the last
    // values stay.
    body.setDrag(speed / 210.0f * airRes);
    body.setAngularDrag(speed / 20.0f + 7.0f);
  }
  // Km/h to one decimal: 10.04 m/s becomes 36.1. Rounding also lets a bike that barely creeps read
  // exactly 0, which engaging reverse depends on.
  bikeSpeed = engine::roundHalfEven(speed * 3.6f * 10.0f) * 0.1f;

  // 9. Drive.
  const float V = hub.Vertical;
  const float H = hub.Horizontal;
  if (crashed) {
    // Only the spring eases back here; the motor torque is cleared at the end of the step.
    RearSuspensionRestoration();
  } else {
    if (V > 0 && !isReverseOn) {
      front.brakeTorque = 0;
      rear.motorTorque = EngineTorque * V;
      setMarker({}, normalCoM, tmpMassShift);
      applyCenterOfMass();
    }
    if (V > 0 && isReverseOn) {
      // Negative until the bike reverses at V * EngineTorque / 100 km/h.
      rear.motorTorque = bikeSpeed * 10 - V * EngineTorque / 10;
      setMarker({}, normalCoM, tmpMassShift);
      applyCenterOfMass();
    }
    if (V > 0.9f && !isReverseOn) {
      front.brakeTorque = 0;
      // Replaces the proportional torque set above, just as the angular drag of 20 replaces the
      // speed-based one.
      rear.motorTorque = EngineTorque * 1.2f;
      body.setAngularDrag(20);
      if (!ESP) {
        // Moves the mass behind the centre so that the front can lift. A wheelbase of 1.4 and no
        // rider lean give z = -(-1 + 2) = -1.
        setMarker({}, {}, tmpMassShift - (baseDistance / -1.4f + 2));
        const float l = lean();
        float g = 0;
        if (l < 70) g = std::min(l / 30.0f, 0.5f);
        if (l > 290) g = std::min((360 - l) / 30.0f, 0.5f);
        const float s = bikeSpeed / 3.0f / 100.0f;
        // Lean counts only through this test. At 90 km/h s is 0.3: upright, d stays 0.3, but 9
        // degrees of lean add 0.3, the sum passes 0.5 and d becomes 0.5.
        const float d = s + g > 0.5f ? 0.5f : s;
        setMarker({}, -(baseDistance / -2.8f + 1) - d, {});
      }
      applyCenterOfMass();
      const float p = pitch();
      if (p > 200) {
        const float normal = static_cast<float>(normalRearSuspSpring);
        // The rear spring stiffens by 500 per degree of pitch: 350 is 10 degrees from level and
        // adds 5000. The cap of 20000 is reached at 40 degrees.
        float spring = (360 - p) * 500 + normal;
        if (spring >= normal + 20000) spring = normal + 20000;
        rear.suspensionSpring.spring = spring;
      }
    } else {
      RearSuspensionRestoration();
    }
  }

  // 10. Front brake and the stoppie.
  if (!crashed && V < 0 && !isFrontWheelInAir) {
    // The torque reaches frontBrakePower only at V = -1, and the skid sound and front skid marks
    // wait for that value.
    front.brakeTorque = -V * frontBrakePower;
    rear.motorTorque = 0;
    if (!ESP) {
      engine::Vec3 m = CoM->localPosition();
      const float l = lean(), p = pitch();
      if (bikeSpeed > 1) {
        // The height builds up over successive braking steps until the limit of -0.1. The forward
        // shift does not, because the lean stages below rewrite z in each step.
        m.y += frontBrakePower / 200000 + tmpMassShift / 50 - (hub.rearBrakeOn ? 0.0025f : 0);
        m.z += 0.05f;
      } else if (!crashed && (l < 45 || l > 315) && (p < 5 || p > 355)) {
        m.y = normalCoM;
      }
      if (m.y >= -0.1f) m.y = -0.1f;
      const float zCap = body.mass() / 1100 + 0.2f;
      if (m.z >= zCap) m.z = zCap;
      CoM->setLocalPosition(m);
    }
    applyCenterOfMass();
    // Tells FrontSuspensionRestoration that the brake was on, so the first step without it
    // restarts the front spring.
    forgeBlocked = true;
  } else {
    FrontSuspensionRestoration(0);
  }

  // 11. Rear brake and sliding: the rear tyre loses sideways grip while the brake is held.
  if (!crashed && hub.rearBrakeOn) {
    rear.brakeTorque = frontBrakePower * 0.5f;
    const float p = pitch();
    if (p > 180 && p < 350) setMarker({}, {}, tmpMassShift);
    front.sidewaysFriction.stiffness = 1 + 3 * tmpMassShift - 0.5f * stiffPowerGain;
    // At 60 km/h the gain grows by 0.019 a step up to 0.7, so rear stiffness falls below the skid
    // threshold of 0.5 after 27 steps. From 120 km/h the cap is 0.5 or less, and it no longer gets
    // below that threshold.
    stiffPowerGain += 0.025f - bikeSpeed / 10000;
    if (stiffPowerGain > 0.9f - bikeSpeed / 300) stiffPowerGain = 0.9f - bikeSpeed / 300;
    rear.sidewaysFriction.stiffness = 1 - stiffPowerGain;
  } else {
    rear.brakeTorque = 0;
    // Grip returns gradually: a gain of 0.7 takes about 14 steps to fade.
    stiffPowerGain = std::max(stiffPowerGain - 0.05f, 0.0f);
    rear.sidewaysFriction.stiffness = 1 - stiffPowerGain;
    front.sidewaysFriction.stiffness = 1 - stiffPowerGain;
  }

  // 12. Reverse engages only at a standstill.
  if (!crashed && hub.reverse && bikeSpeed <= 0 && !isReverseOn) isReverseOn = true;

  // 13. Steering, narrowed with speed by the curve.
  tempMaxWheelAngle = wheelbarRestrictCurve.evaluate(bikeSpeed);
  float handlebar = 0;
  if (crashed || H == 0) {
    front.steerAngle = 0;
  } else {
    // The wheel turns three times as far as the handlebar shows: a curve value of 20 at full input
    // steers 60 degrees and turns the bar 20.
    front.steerAngle = tempMaxWheelAngle * H * 3;
    handlebar = front.steerAngle / 3;
  }
  steeringWheel->setRotation(front.transform().rotation() * engine::Quat::angleAxis(handlebar, engine::Vec3::up()));

  // 14. The rider's lean from the hub.
  if (hub.VerticalMassShift > 0 || hub.VerticalMassShift < 0) {
    // Stored for the next step too, as the drive and brake stages have already run. A hub value of
    // 1 gives 0.08.
    tmpMassShift = hub.VerticalMassShift / 12.5f;
    setMarker({}, {}, tmpMassShift);
    applyCenterOfMass();
  }
  if (hub.HorizontalMassShift < 0 || hub.HorizontalMassShift > 0) {
    setMarker(hub.HorizontalMassShift / 40, {}, {});
    applyCenterOfMass();
  }

  // 15. Coasting: no input, or braking a front wheel that is in the air.
  if ((!crashed && V == 0 && !hub.rearBrakeOn) || (V < 0 && isFrontWheelInAir)) {
    setMarker({}, normalCoM, tmpMassShift);
    // Runs after the brake stages, so these zeros win over the torques set there.
    front.motorTorque = rear.motorTorque = 0;
    front.brakeTorque = rear.brakeTorque = 0;
    applyCenterOfMass();
  }

  // 16. Releasing the lean; the body takes it at the next apply.
  if (hub.VerticalMassShift == 0) {
    setMarker({}, {}, 0);
    tmpMassShift = 0;
  }
  if (hub.HorizontalMassShift == 0) setMarker(0, {}, {});

  // 17. Restart: back on the wheels, or back to the start point.
  if (hub.restartBike) {
    engine::Transform& t = transform();
    // The full restart acts only together with restartBike. The lift and levelling below then
    // apply to the start point as well, giving a height of 1.1.
    if (hub.fullRestartBike) {
      t.setPosition({0, 1, -11});
      t.setRotation(engine::Quat::identity());
    }
    crashed = false;
    engine::Vec3 p = t.position();
    p.y += 0.1f;
    t.setPosition(p);
    // Keeps the heading and drops lean and pitch.
    t.setRotation(engine::Quat::euler(0, t.localEulerAngles().y, 0));
    body.setVelocity({});
    body.setAngularVelocity({});
    CoM->setLocalPosition({0, normalCoM, 0});
    front.motorTorque = rear.motorTorque = 0;
    front.brakeTorque = rear.brakeTorque = 0;
    applyCenterOfMass();
  }

  // 18.
  if (crashed) rear.motorTorque = 0;
}

// Upshifts take the lowest index that brings the speed under MaxEngineRPM; downshifts take the
// highest index that keeps it above MinEngineRPM. With wheel rpm 500, ratios 12 and 8 and a
// maximum of 5000, 6000 is too fast and 4000 fits, so index 1 is chosen. If none fits, the gear
// stays. EngineRPM follows the new gear in the next step.
void BikeController::ShiftGears() {
  engine::WheelCollider& rear = *coll_rearWheel;
  const int gears = static_cast<int>(GearRatio.size());
  if (EngineRPM >= MaxEngineRPM) {
    for (int i = 0; i < gears; ++i) {
      if (rear.rpm() * GearRatio[static_cast<size_t>(i)] < MaxEngineRPM) {
        CurrentGear = i;
        break;
      }
    }
  }
  if (EngineRPM <= MinEngineRPM) {
    for (int j = gears - 1; j >= 0; --j) {
      if (rear.rpm() * GearRatio[static_cast<size_t>(j)] > MinEngineRPM) {
        CurrentGear = j;
        break;
      }
    }
  }
}

// Sheds the stiffness added in a wheelie by 500 a call, so 5000 extra takes 10 steps.
void BikeController::RearSuspensionRestoration() {
  engine::WheelCollider& rear = *coll_rearWheel;
  if (rear.suspensionSpring.spring > static_cast<float>(normalRearSuspSpring)) rear.suspensionSpring.spring -= 500;
}

// The first call after braking drops the spring to sprWeakness, then each call adds 500. From 0, a
// normal spring of 10000 is back after 20 calls.
void BikeController::FrontSuspensionRestoration(int sprWeakness) {
  engine::WheelCollider& front = *coll_frontWheel;
  if (forgeBlocked) {
    front.suspensionSpring.spring = static_cast<float>(sprWeakness);
    forgeBlocked = false;
  }
  if (front.suspensionSpring.spring < static_cast<float>(normalFrontSuspSpring)) front.suspensionSpring.spring += 500;
}

void BikeController::ApplyLocalPositionToVisuals(engine::WheelCollider& collider) {
  engine::Object& holder = collider.object();
  // The first child is taken as the visible wheel. Without one, hit, wheelCCenter and
  // isFrontWheelInAir keep their values.
  if (holder.children().empty()) return;
  engine::Transform& w = holder.children().front()->transform();
  engine::Transform& ct = collider.transform();
  const engine::Vec3 center = ct.transformPoint(collider.center);
  wheelCCenter = center;
  const engine::Vec3 up = ct.up();
  engine::PhysicsWorld* world = engine::physics(engine());
  // The ray sees only solid ground: not triggers, not the bike itself.
  const bool grounded =
      world && world->raycast(center, -up, collider.suspensionDistance + collider.radius, hit, false, m_body.get());
  // On the ground the wheel rests one radius above the hit; in the air it hangs at full suspension
  // travel. With radius 0.3, a hit 0.4 below the centre puts it 0.1 below.
  if (grounded) w.setPosition(hit.point + up * collider.radius);
  else w.setPosition(center - up * collider.suspensionDistance);
  // For a wheel of another name the flag keeps what FrontWheelContact wrote.
  if (holder.name() == "coll_front_wheel") isFrontWheelInAir = !grounded;
  const engine::Vec3 e = w.localEulerAngles();
  w.setLocalEulerAngles({e.x, collider.steerAngle - e.z, e.z});
  // Adds this step's spin to the current angle: 120 rpm over 0.02 s is 14.4 degrees.
  w.rotate(engine::Vec3{engine().time().fixedStep() * collider.rpm() / 60 * 360, 0, 0});
}

// Shows the label according to the mode last copied from the hub in a physics step.
void BikeController::onGui(engine::Gui&) { EspText->setActive(ESP); }

}  // namespace game
