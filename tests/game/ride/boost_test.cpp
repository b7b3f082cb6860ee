// Boost zones: one step of boostVel along the bike's heading, whatever its mass; 0 only logs.

#include "game/ride/boost.h"

#include <gtest/gtest.h>

#include "game/ride/ride_fixture.h"

namespace {

using engine::Vec3;
using testing_support::RideFixture;
using testing_support::volume;

class BoostTest : public RideFixture {};

TEST_F(BoostTest, AZoneAddsBoostVelTimesTheStepAlongTheHeadingOnce) {
  struct Case {
    float boostVel, mass;
    float gain;  // m/s along the heading
  };
  const Case cases[] = {{50, 200, 1.0f}, {50, 20, 1.0f}, {0, 200, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.boostVel);
    loadRide(volume("Arrow", "Boost", 100, 0.5f, 0));
    bike().getComponent<game::Boost>()->boostVel = c.boostVel;
    body().setMass(c.mass);
    step();
    bike().transform().setRotation(engine::Quat::euler(0, 90, 0));  // heading +x
    moveBike({100, 0.5f, 0});
    step();
    EXPECT_EQ(logCount("Booossssssssssssstttttttttttttt"), 1u);
    step(3);
    const Vec3 v = body().velocity();
    EXPECT_NEAR(v.x, c.gain, 1e-4f);
    EXPECT_NEAR(v.y, 0, 1e-4f);
    EXPECT_NEAR(v.z, 0, 1e-4f);
    eng().log().clearCaptured();
  }
}

}  // namespace
