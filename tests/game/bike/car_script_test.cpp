// The test driver: Space starts pushing the car with both rear wheels, for good.

#include <gtest/gtest.h>

#include <string>

#include "engine/physics/wheel_collider.h"
#include "game/game_fixture.h"

namespace {

using testing_support::GameFixture;

class CarScriptTest : public GameFixture {
 protected:
  void SetUp() override {
    // carScript is given only RR and RL by scene path; FR is there as the wheel that must stay
    // undriven.
    loadSceneJson(R"({"objects": [
      {"name": "Car", "components": [{"type": "RigidBody", "mass": 800}, {"type": "BoxCollider"},
        {"type": "carScript", "wheelRR": "Car/RR", "wheelRL": "Car/RL", "enginePower": 300}],
       "children": [{"name": "RR", "position": [0.7, 0, -1], "components": [{"type": "WheelCollider"}]},
                    {"name": "RL", "position": [-0.7, 0, -1], "components": [{"type": "WheelCollider"}]},
                    {"name": "FR", "position": [0.7, 0, 1], "components": [{"type": "WheelCollider"}]}]}]})");
  }
  // Neither lookup is checked for null, so pass only the short name of a wheel in the scene above:
  // "RR" becomes "Car/RR".
  engine::WheelCollider& wheel(const char* name) {
    return *obj(std::string("Car/") + name)->getComponent<engine::WheelCollider>();
  }
};

TEST_F(CarScriptTest, SpaceStartsBothRearWheelsAndNothingStopsThem) {
  // Frames without input come first, to show that the torque waits for the key.
  frames(5);
  EXPECT_FLOAT_EQ(wheel("RR").motorTorque, 0);
  eng().input().queueKey("space", true);
  frames(1);
  EXPECT_FLOAT_EQ(wheel("RR").motorTorque, 300);
  EXPECT_FLOAT_EQ(wheel("RL").motorTorque, 300);
  EXPECT_FLOAT_EQ(wheel("FR").motorTorque, 0);
  eng().input().queueKey("space", false);
  // Zeroed by hand after the release; otherwise the 300 left from the press would pass even if the
  // script had written it only once.
  wheel("RR").motorTorque = 0;
  frames(30);
  EXPECT_FLOAT_EQ(wheel("RR").motorTorque, 300) << "set again every frame";
  EXPECT_FLOAT_EQ(wheel("RL").motorTorque, 300);
}

}  // namespace
