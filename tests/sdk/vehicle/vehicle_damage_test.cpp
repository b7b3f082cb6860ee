// The vehicle package's damage: only hits above the threshold count, they add up, and the repair
// flag keeps the damage at 0.

#include "sdk/vehicle/vehicle_damage.h"

#include <gtest/gtest.h>

#include "sdk/vehicle/vehicle_fixture.h"

namespace {

using engine::Vec3;
using testing_support::VehicleFixture;

class VehicleDamageTest : public VehicleFixture {
 protected:
  sdk::vehicle::VehicleDamage& damage() { return *car().getComponent<sdk::vehicle::VehicleDamage>(); }
  // Runs the car into the wall at `speed` from 2 m before it.
  void hitWall(float speed) {
    car().transform().setPositionAndRotation({0, 0, 7.5f}, {});
    body().setVelocity({0, 0, speed});
    body().setAngularVelocity({});
    step(static_cast<int>(2.0f / speed / eng().time().fixedStep()) + 10);
  }
};

TEST_F(VehicleDamageTest, HardHitsAddTheirImpulseAndTheRepairFlagKeepsTheDamageAtZero) {
  loadVehicle(R"(, {"type": "VehicleDamage", "impactThreshold": 900})");
  step();
  hitWall(5);  // about 500 N·s
  EXPECT_EQ(damage().damage, 0);
  hitWall(15);  // about 1500 N·s
  const float once = damage().damage;
  EXPECT_NEAR(once, 1500, 150);
  hitWall(15);
  EXPECT_NEAR(damage().damage, 2 * once, 100);

  damage().repair = true;
  step();
  EXPECT_EQ(damage().damage, 0);
  hitWall(15);
  EXPECT_EQ(damage().damage, 0) << "no damage while repairing";
  damage().repair = false;
  hitWall(15);
  EXPECT_NEAR(damage().damage, once, 150);
}

}  // namespace
