// The vehicle package's standard input: a reset request stands the vehicle upright where it is,
// keeping its heading, at rest (its wheels stopped too), on the next physics step.

#include "sdk/vehicle/vehicle_input.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/wheel_collider.h"
#include "sdk/vehicle/vehicle_fixture.h"

namespace {

using engine::Quat;
using engine::Vec3;
using testing_support::VehicleFixture;

// Angle in degrees of the forward axis seen from above: 0 along +z, 90 along +x, negative towards
// -x. Pitch drops out because y is ignored, but a forward axis that points straight up or down has
// no heading to read.
float headingOf(Quat q) {
  const Vec3 f = q * Vec3::forward();
  return std::atan2(f.x, f.z) * engine::kRad2Deg;
}

class VehicleInputTest : public VehicleFixture {
 protected:
  sdk::vehicle::VehicleInput& input() { return *car().getComponent<sdk::vehicle::VehicleInput>(); }
};

TEST_F(VehicleInputTest, AResetOnTheNextStepStandsTheVehicleUprightWhereItIsAtRest) {
  loadVehicle(R"(, {"type": "VehicleInput"})", "[30, 120, 40]");
  step();
  body().setVelocity({3, 1, -2});
  body().setAngularVelocity({1, 2, 3});
  // Lets the weightless car drift and spin for a few steps, so that the reset starts from a real
  // tilt and real motion.
  step(5);
  const Quat tilted = car().transform().rotation();
  input().RequestReset();
  EXPECT_EQ(car().transform().rotation(), tilted) << "nothing happens before the next step";
  const Vec3 at = car().transform().position();
  step();
  const Quat q = car().transform().rotation();
  EXPECT_NEAR((q * Vec3::up() - Vec3::up()).magnitude(), 0, 1e-5f);
  EXPECT_NEAR(headingOf(q), headingOf(tilted), 1e-3f);
  EXPECT_EQ(body().velocity(), Vec3());
  EXPECT_EQ(body().angularVelocity(), Vec3());
  // Exact equality holds only if the velocities are cleared before the step moves the body;
  // otherwise the car would have drifted for one more step.
  EXPECT_EQ(car().transform().position(), at);
  EXPECT_FALSE(input().resetRequested);
  step(10);
  EXPECT_EQ(car().transform().position(), at) << "at rest, and no second reset";
}

TEST_F(VehicleInputTest, AResetStopsTheVehiclesWheelsWhichWouldOtherwiseDriveItOn) {
  loadVehicle(R"(, {"type": "VehicleInput"}, {"type": "WheelCollider", "radius": 0.3, "mass": 20})");
  auto& wheel = *car().getComponent<engine::WheelCollider>();
  wheel.motorTorque = 200;
  step(30);
  ASSERT_GT(wheel.rpm(), 100) << "spun up in the air";
  // The torque goes first, so that only the reset decides the wheel's speed in the next step and
  // nothing spins it up again.
  wheel.motorTorque = 0;
  input().RequestReset();
  step();
  EXPECT_EQ(wheel.rpm(), 0);
  EXPECT_EQ(body().velocity(), Vec3());
}

TEST_F(VehicleInputTest, AVehicleOnItsNoseOrTailTakesTheHeadingItsUndersideOrTopFaces) {
  struct Case {
    Vec3 euler;
    float heading;
  };
  // At a pitch of 90 or -90 the forward axis is vertical and its x and z are about 0, so the
  // heading has to come from another axis. The expected value is the yaw in each case: {90, 30, 0}
  // must give 30. The case with a roll of 30 shows that roll does not change the heading.
  const Case cases[] = {
      {{0, 45, 0}, 45}, {{0, -150, 30}, -150}, {{90, 30, 0}, 30}, {{-90, 30, 0}, 30}, {{90, -100, 0}, -100}};
  for (const Case& c : cases) {
    const Quat q = sdk::vehicle::uprightKeepingHeading(Quat::euler(c.euler));
    EXPECT_NEAR((q * Vec3::up() - Vec3::up()).magnitude(), 0, 1e-5f) << c.heading;
    EXPECT_NEAR(headingOf(q), c.heading, 0.01f) << c.euler.x << " " << c.euler.y << " " << c.euler.z;
  }
}

}  // namespace
