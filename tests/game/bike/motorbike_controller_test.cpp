// What the chase camera and the telemetry read of the ridden bike: the fall and the steering rate.

#include "game/bike/motorbike_controller.h"

#include <gtest/gtest.h>

#include "game/bike/bike_fixture.h"

namespace {

using testing_support::BikeFixture;
using testing_support::BikeOptions;

class MotorbikeControllerTest : public BikeFixture {
 protected:
  void SetUp() override {
    BikeOptions o;
    o.extraComponents = R"(, {"type": "MotorbikeController"})";
    loadBike(o);
    settle();
  }
  game::MotorbikeController& mc() { return *obj("Bike")->getComponent<game::MotorbikeController>(); }
};

TEST_F(MotorbikeControllerTest, FallenFollowsCrashedAndControlAngleIsTheSteeringRateInRadiansPerSecond) {
  EXPECT_FALSE(mc().fallen);
  bike().crashed = true;
  step();
  EXPECT_TRUE(mc().fallen);
  bike().crashed = false;
  step();
  EXPECT_FALSE(mc().fallen);

  // At standstill full right steers the wheel 60 degrees within one 0.02 s step.
  hub().Horizontal = 1;
  step();
  EXPECT_NEAR(mc().controlAngle, 60 * engine::kDeg2Rad / 0.02f, 1e-3f);
  step();
  EXPECT_NEAR(mc().controlAngle, 0, 1e-4f);
  hub().Horizontal = -1;
  step();
  EXPECT_NEAR(mc().controlAngle, -120 * engine::kDeg2Rad / 0.02f, 1e-3f);
}

}  // namespace
