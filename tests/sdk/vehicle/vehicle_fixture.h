#pragma once
// The engine with its own components and the vehicle package's, for the package's tests: a
// weightless 100 kg box vehicle in front of a wall, stepped one physics step per frame.

#include <string>

#include "engine/engine_components.h"
#include "engine/physics/rigid_body.h"
#include "sdk/sdk.h"
#include "support/engine_fixture.h"

namespace testing_support {

class VehicleFixture : public EngineFixture {
 protected:
  VehicleFixture() {
    engine::registerEngineComponents(eng().types());
    sdk::registerComponents(eng().types());
    engine::addPlatformSystems(eng(), true);
  }
  // The wall's face is at z = 10; `vehicleComponents` start with a comma.
  void loadVehicle(const std::string& vehicleComponents, const std::string& rotation = "[0, 0, 0]") {
    loadSceneJson(R"({"objects": [
      {"name": "Wall", "position": [0, 0, 11], "components": [{"type": "BoxCollider", "size": [20, 20, 2]}]},
      {"name": "Car", "rotation": )" +
                  rotation + R"(, "components": [{"type": "RigidBody", "mass": 100, "useGravity": false},
        {"type": "BoxCollider", "size": [1, 1, 1]})" +
                  vehicleComponents + "]}]}");
  }
  void step(int n = 1) { frames(n, eng().time().fixedStep()); }
  engine::Object& car() { return *obj("Car"); }
  engine::RigidBody& body() { return *car().getComponent<engine::RigidBody>(); }
};

}  // namespace testing_support
