#pragma once
// A small riding world for the bike tests: flat ground, the input hub on "gameScenario" and a
// minimal bike (one rigid body, two wheel colliders, the pieces the controller poses), stepped one
// physics step per frame.

#include <cmath>
#include <sstream>
#include <string>

#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "game/bike/bike_controller.h"
#include "game/bike/control_hub.h"
#include "game/game_fixture.h"

namespace testing_support {

// What a test may choose about the bike; everything else is fixed below.
struct BikeOptions {
  float normalCoM = -0.5f;  // below the contact line, so the bike hangs upright like a pendulum
  float frontSpring = 35000;
  float rearSpring = 35000;
  std::string gearRatio = "[20, 10, 5]";
  int currentGear = 0;
  float height = 0.45f;  // the bike's origin (the wheel centres) above the ground
  bool controllerEnabled = true;
  std::string extraObjects;     // more scene objects, each starting with a comma
  std::string extraComponents;  // more components on the bike, each starting with a comma
};

// Scene values of the bike, before the controller scales them at start.
constexpr float kEngineTorque = 10;     // 200 after start
constexpr float kFrontBrakePower = 50;  // 1500 after start
constexpr float kBikeMass = 200;
constexpr float kWheelRadius = 0.35f;
constexpr float kSuspensionDistance = 0.2f;
constexpr float kMaxEngineRPM = 5000, kEngineRedline = 6000, kMinEngineRPM = 1000;

inline std::string bikeScene(const BikeOptions& o = {}) {
  std::ostringstream s;
  const auto wheel = [&](const char* name, float z, const char* mesh, float spring) {
    s << R"({"name": ")" << name << R"(", "position": [0, 0, )" << z << R"(], "components": [
          {"type": "WheelCollider", "radius": )"
      << kWheelRadius << R"(, "suspensionDistance": )" << kSuspensionDistance << R"(, "suspensionSpring": {"spring": )"
      << spring << R"(}}],
         "children": [{"name": ")"
      << mesh << R"("}, {"name": "Spare"}]})";
  };
  s << R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [600, 1, 600]}]},
    {"name": "gameScenario", "components": [{"type": "controlHub"}]},
    {"name": "EspText", "active": false},
    {"name": "Bike", "tag": "Player", "position": [0, )"
    << o.height << R"(, 0], "components": [
      {"type": "RigidBody", "mass": )"
    << kBikeMass << R"(},
      {"type": "BoxCollider", "center": [0, 0.35, 0], "size": [0.3, 0.3, 1.0]},
      {"type": "BikeController", "enabled": )"
    << (o.controllerEnabled ? "true" : "false") << R"(,
       "coll_frontWheel": "Bike/coll_front_wheel", "coll_rearWheel": "Bike/coll_rear_wheel",
       "meshFrontWheel": "Bike/coll_front_wheel/FrontMesh", "meshRearWheel": "Bike/coll_rear_wheel/RearMesh",
       "CoM": "Bike/CoM", "normalCoM": )"
    << o.normalCoM << R"(, "rearPendulumn": "Bike/SwingArm",
       "steeringWheel": "Bike/Handlebar", "tempSteeringWheel": "Bike/Handlebar2",
       "suspensionFront_down": "Bike/ForkLower", "frontBrakePower": )"
    << kFrontBrakePower << R"(,
       "EngineTorque": )"
    << kEngineTorque << R"(, "airRes": 1, "MaxEngineRPM": )" << kMaxEngineRPM << R"(, "EngineRedline": )"
    << kEngineRedline << R"(, "MinEngineRPM": )" << kMinEngineRPM << R"(,
       "GearRatio": )"
    << o.gearRatio << R"(, "CurrentGear": )" << o.currentGear << R"(, "EspText": "EspText"})" << o.extraComponents
    << R"(],
     "children": [)";
  wheel("coll_front_wheel", 0.7f, "FrontMesh", o.frontSpring);
  s << ",";
  wheel("coll_rear_wheel", -0.7f, "RearMesh", o.rearSpring);
  s << R"(,
      {"name": "CoM", "position": [0, )"
    << o.normalCoM << R"(, 0]},
      {"name": "SwingArm", "position": [0, 0.1, -0.35]},
      {"name": "ForkLower", "position": [0, 0.2, 0.65]},
      {"name": "Handlebar", "position": [0, 0.7, 0.55], "rotation": [0, 15, 0]},
      {"name": "Handlebar2", "position": [0, 0.7, 0.55]}]})"
    << o.extraObjects << "]}";
  return s.str();
}

class BikeFixture : public GameFixture {
 protected:
  void loadBike(const BikeOptions& o = {}) { loadSceneJson(bikeScene(o)); }
  // One frame of exactly one fixed step.
  void step(int n = 1) { frames(n, eng().time().fixedStep()); }
  // Steps with the bike's speed held at `metresPerSecond` along its forward axis at each step.
  void stepAt(float metresPerSecond, int n = 1) {
    for (int i = 0; i < n; ++i) {
      body().setVelocity(obj("Bike")->transform().forward() * metresPerSecond);
      step();
    }
  }
  // Lets the bike come to rest on its wheels with its front spring restored.
  void settle() { step(100); }

  game::BikeController& bike() { return *obj("Bike")->getComponent<game::BikeController>(); }
  game::controlHub& hub() { return *obj("gameScenario")->getComponent<game::controlHub>(); }
  engine::RigidBody& body() { return *obj("Bike")->getComponent<engine::RigidBody>(); }
  engine::WheelCollider& front() { return *obj("Bike/coll_front_wheel")->getComponent<engine::WheelCollider>(); }
  engine::WheelCollider& rear() { return *obj("Bike/coll_rear_wheel")->getComponent<engine::WheelCollider>(); }
  engine::Transform& marker() { return obj("Bike/CoM")->transform(); }
};

// Signed angle of `q` about the world's up axis, for rotations that only turn about it.
inline float yawOf(engine::Quat q) {
  const engine::Vec3 f = q * engine::Vec3::forward();
  return std::atan2(f.x, f.z) * engine::kRad2Deg;
}

}  // namespace testing_support
