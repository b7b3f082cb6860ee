// Repair points: the forecourt pose, the reset on the next step and the repair flag's 5 s.

#include "game/ride/repairing.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/ride/ride_fixture.h"
#include "sdk/vehicle/vehicle_input.h"

namespace {

using engine::Quat;
using engine::Vec3;
using testing_support::RideFixture;

class RepairingTest : public RideFixture {};

float yawOf(Quat q) {
  const Vec3 f = q * Vec3::forward();
  return std::atan2(f.x, f.z) * engine::kRad2Deg;
}

TEST_F(RepairingTest, RunningIntoTheShopPutsTheBikeStandingAtRestOnTheForecourtForFiveSeconds) {
  loadRide(R"(, {"name": "Shop", "tag": "Repair", "position": [103, 0.5, 0],
                 "components": [{"type": "BoxCollider", "size": [2, 4, 4]}]})");
  step();
  bike().transform().setPositionAndRotation({100, 0.5f, 0}, Quat::euler(10, 80, 25));
  body().setVelocity({10, 0, 0});
  body().setAngularVelocity({0, 1, 0});
  for (int i = 0; i < 50 && !damage().repair; ++i) step();
  ASSERT_TRUE(damage().repair) << "no collision with the shop";
  EXPECT_GT(damage().damage, 0) << "a hard hit";

  // The forecourt pose at once; the quaternion as written, normalised.
  EXPECT_EQ(bikeAt(), Vec3(-228.0281f, 0.3829823f, -172.8251f));
  const Quat fixed = Quat(0.224f, 90.00001f, -0.106f, 90).normalized();
  EXPECT_LT(engine::angleBetween(bike().transform().rotation(), fixed), 1e-3f);
  EXPECT_NEAR(yawOf(fixed), 90, 0.01f);
  EXPECT_LT(engine::angleBetween(fixed, Quat::euler(0, 90, 0)), 0.25f);
  EXPECT_TRUE(bike().getComponent<sdk::vehicle::VehicleInput>()->resetRequested);

  // The next step stands it upright with that heading, at rest; the damage is repaired.
  step();
  const Quat q = bike().transform().rotation();
  EXPECT_NEAR((q * Vec3::up() - Vec3::up()).magnitude(), 0, 1e-5f);
  EXPECT_NEAR(yawOf(q), yawOf(fixed), 1e-3f);
  EXPECT_EQ(body().velocity(), Vec3());
  EXPECT_EQ(body().angularVelocity(), Vec3());
  EXPECT_EQ(bikeAt(), Vec3(-228.0281f, 0.3829823f, -172.8251f));
  EXPECT_EQ(damage().damage, 0);

  stepSeconds(4.8f);
  EXPECT_TRUE(damage().repair);
  stepSeconds(0.3f);
  EXPECT_FALSE(damage().repair);
}

}  // namespace
