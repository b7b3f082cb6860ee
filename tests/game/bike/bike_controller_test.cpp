// The bike controller on a minimal bike: start-up, steering limits, throttle and wheelie, front
// and rear braking, suspension restoration, reverse, gears, the speed read-out, rider lean,
// restart, the crashed state, the wheel visuals, the stability-mode marker and a missing reference.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/bike/bike_fixture.h"

namespace {

using engine::Quat;
using engine::Vec3;
using testing_support::BikeFixture;
using testing_support::BikeOptions;
using testing_support::kBikeMass;
using testing_support::kSuspensionDistance;
using testing_support::kWheelRadius;
using testing_support::yawOf;

// Checks the bike controller a step at a time: a test loads a bike, usually lets it settle, writes
// the rider's input into the hub and, after a step, reads back what happened to the wheels, the
// body and the centre-of-mass marker. Input and wheel torques persist between steps, so tests
// preset odd values such as 99 or 123 to show whether a step wrote them or left them alone. The
// marker and the body's centre of mass are checked separately, because a step can move the marker
// after it has already applied it to the body.
constexpr float kTorque = 200;       // EngineTorque after start
constexpr float kBrakePower = 1500;  // frontBrakePower after start
// Local height of the marker at rest; most expectations of an unshifted centre of mass are {0,
// −0.5, 0}.
constexpr float kNormalCoM = -0.5f;

// Velocities are set in m/s while bikeSpeed reads in km/h: 18 km/h is 5 m/s.
float kmh(float metresPerSecond) { return metresPerSecond * 3.6f; }
float ms(float kmPerHour) { return kmPerHour / 3.6f; }

// The tolerance holds for each axis on its own, so a failure names the axis that is off.
void expectVecNear(Vec3 actual, Vec3 expected, float tol, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tol) << what;
  EXPECT_NEAR(actual.y, expected.y, tol) << what;
  EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

class BikeControllerTest : public BikeFixture {
 protected:
  // A settled bike with the marker moved off its rest point, so that a step that leaves it alone
  // shows.
  void settledWithMarkerAt(Vec3 p, const BikeOptions& o = {}) {
    loadBike(o);
    settle();
    // Placed after settling, because a coasting step puts the marker back at its rest point.
    marker().setLocalPosition(p);
  }
  // Turns the bike in place, about its own axes (Euler degrees).
  void tilt(Vec3 euler) { obj("Bike")->transform().setRotation(Quat::euler(euler)); }
  // Moves the bike along the world's up axis and leaves its velocity as it was.
  void lift(float metres) {
    engine::Transform& t = obj("Bike")->transform();
    t.setPosition(t.position() + Vec3{0, metres, 0});
  }
};

TEST_F(BikeControllerTest, StartUpScalesThePowersAndKeepsSpringsWheelbaseAndInertia) {
  BikeOptions o;
  o.frontSpring = 35000.7f;
  o.rearSpring = 30000.9f;
  loadBike(o);
  // Read before the step that moves the centre of mass, as the reference for the inertia that has
  // to survive the move.
  const Vec3 inertia = body().inertiaTensor();
  step();
  EXPECT_FLOAT_EQ(bike().frontBrakePower, kBrakePower);
  EXPECT_FLOAT_EQ(bike().EngineTorque, kTorque);
  // The start values keep only the whole part of the spring rates: 35000.7 becomes 35000 and
  // 30000.9 becomes 30000, where rounding would give 35001 and 30001.
  EXPECT_EQ(bike().normalFrontSuspSpring, 35000);
  EXPECT_EQ(bike().normalRearSuspSpring, 30000);
  EXPECT_NEAR(bike().baseDistance, 1.4f, 1e-5f);
  expectVecNear(body().centerOfMass(), {0, kNormalCoM, 0}, 1e-6f, "centre of mass at the marker");
  // Moving the centre of mass 0.85 m would change the inertia by m·d² had it not been written back.
  expectVecNear(body().inertiaTensor(), inertia, 1e-3f, "inertia kept");
  EXPECT_TRUE(body().interpolation());
  EXPECT_NEAR(yawOf(obj("Bike/Handlebar2")->transform().rotation()), 15, 1e-3f) << "aligned to the handlebar";
}

TEST_F(BikeControllerTest, SteeringNarrowsWithSpeedAlongTheDefaultCurve) {
  struct Case {
    float kmh, H;
    bool crashed;
    float steer, handlebar;
  };
  // At full input the limit falls from 60 degrees at standstill to 3 at 100 km/h and stays there.
  // 50 km/h lies halfway, (60 + 3) / 2 = 31.5. H scales the limit and gives the side, so −0.5 at
  // standstill is −30. The handlebar turns a third of the wheel's angle, and a crash sets both to
  // 0.
  const Case cases[] = {
      {0, 1, false, 60, 20},    {0, -0.5f, false, -30, -10}, {50, 1, false, 31.5f, 10.5f}, {100, 1, false, 3, 1},
      {150, -1, false, -3, -1}, {0, 0, false, 0, 0},         {0, 1, true, 0, 0},
  };
  loadBike();
  settle();
  for (const Case& c : cases) {
    const std::string what =
        "at " + std::to_string(c.kmh) + " km/h, H " + std::to_string(c.H) + (c.crashed ? ", crashed" : "");
    hub().Horizontal = c.H;
    bike().crashed = c.crashed;
    stepAt(ms(c.kmh));
    // bikeSpeed is rounded to tenths, so it may be off by 0.05; the rest is float error.
    EXPECT_NEAR(bike().bikeSpeed, c.kmh, 0.051f) << what;
    EXPECT_NEAR(front().steerAngle, c.steer, 1e-3f) << what;
    // The handlebar's rotation as seen from the front wheel's collider, so the heading of the bike
    // itself drops out.
    const Quat relative =
        obj("Bike/coll_front_wheel")->transform().rotation().inverse() * obj("Bike/Handlebar")->transform().rotation();
    EXPECT_NEAR(yawOf(relative), c.handlebar, 1e-3f) << what;
  }
}

TEST_F(BikeControllerTest, OnlyThrottleAboveZeroPointNineDrivesHarderAndShiftsTheMassForAWheelie) {
  // baseDistance 1.4: the wheelie marker sits at z = −1 and y = −0.5 − drop, the drop being
  // bikeSpeed / 300, or 0.5 once that plus the lean allowance passes 0.5.
  struct Case {
    float V;
    bool esp;
    float kmh, lean;
    float torque, angularDrag;
    Vec3 com;
  };
  // Angular drag below full throttle is the speed in m/s / 20 + 7, about 7.42 at 30 km/h. Full
  // throttle sets it to 20.
  const float rolling = ms(30) / 20 + 7;
  // 0.9 itself still counts as part throttle and gives 0.9 × 200 = 180, while 1 gives 1.2 × 200 =
  // 240. At 30 km/h the drop is 30 / 300 = 0.1 and the marker goes to −0.6; at 60 it is 0.2 and
  // −0.7. 180 km/h would give 0.6 and is held at 0.5, so −1. Stability mode keeps the extra torque
  // but not the shift.
  const Case cases[] = {
      {0.89f, false, 30, 0, 0.89f * kTorque, rolling, {0, kNormalCoM, 0}},
      {0.9f, false, 30, 0, 0.9f * kTorque, rolling, {0, kNormalCoM, 0}},
      {1, false, 30, 0, 1.2f * kTorque, 20, {0, -0.6f, -1}},
      {1, true, 30, 0, 1.2f * kTorque, 20, {0, kNormalCoM, 0}},
      {1, false, 30, 6, 1.2f * kTorque, 20, {0, -0.6f, -1}},  // the allowance only decides the cap
      {1, false, 60, 0, 1.2f * kTorque, 20, {0, -0.7f, -1}},
      {1, false, 60, 10, 1.2f * kTorque, 20, {0, -1, -1}},
      {1, false, 60, -10, 1.2f * kTorque, 20, {0, -1, -1}},
      {1, false, 180, 0, 1.2f * kTorque, 20, {0, -1, -1}},
  };
  for (const Case& c : cases) {
    const std::string what = "V " + std::to_string(c.V) + (c.esp ? " ESP" : "") + " at " + std::to_string(c.kmh) +
                             " km/h, lean " + std::to_string(c.lean);
    // Neither coordinate matches any expected result, so a row in which the step left the marker
    // alone would fail.
    settledWithMarkerAt({0, -0.3f, 0.2f});
    hub().Vertical = c.V;
    hub().ESPMode = c.esp;
    // Any throttle has to release the front brake; the leftover 99 makes that visible.
    front().brakeTorque = 99;
    tilt({0, 0, c.lean});
    stepAt(ms(c.kmh));
    EXPECT_NEAR(rear().motorTorque, c.torque, 1e-3f) << what;
    EXPECT_FLOAT_EQ(front().brakeTorque, 0) << what;
    EXPECT_NEAR(body().angularDrag(), c.angularDrag, 1e-4f) << what;
    expectVecNear(body().centerOfMass(), c.com, 1e-4f, what);
  }
}

TEST_F(BikeControllerTest, FullThrottleWithTheFrontUpStiffensTheRearSpringAndOtherwiseItRelaxes) {
  struct Case {
    float V, noseUp, startSpring, spring;
  };
  const Case cases[] = {
      {1, 10, 35000, 40000},      // (360 − 350) × 500 on top of the start value
      {1, 39, 35000, 54500},      //
      {1, 50, 35000, 55000},      // at most 20000 above it
      {1, 0, 37000, 37000},       // level full throttle leaves it as it is
      {0.89f, 10, 37000, 36500},  // anything else relaxes it by 500
      {0, 0, 35000, 35000},       // and never below the start value
  };
  for (const Case& c : cases) {
    const std::string what = "V " + std::to_string(c.V) + ", nose up " + std::to_string(c.noseUp);
    loadBike();
    settle();
    // Set after settling, since each step without full throttle would take 500 off anything above
    // the start value.
    rear().suspensionSpring.spring = c.startSpring;
    hub().Vertical = c.V;
    // A negative pitch lifts the nose and reads back as an angle just below 360, so 10 degrees up
    // is the 350 in the table. At 39 degrees the gain is 39 × 500 = 19500, just under the limit of
    // 20000; at 50 it would be 25000.
    tilt({-c.noseUp, 0, 0});
    step();
    EXPECT_NEAR(rear().suspensionSpring.spring, c.spring, 1.0f) << what;
  }
  // The relaxation runs step by step back to the start value.
  rear().suspensionSpring.spring = 36500;
  hub().Vertical = 0;
  std::vector<float> seen;
  for (int i = 0; i < 4; ++i) {
    step();
    seen.push_back(rear().suspensionSpring.spring);
  }
  EXPECT_EQ(seen, (std::vector<float>{36000, 35500, 35000, 35000}));
}

TEST_F(BikeControllerTest, FrontBrakeTorqueAndTheStoppieShiftOfTheMarker) {
  // Marker starts at (0, −0.35, z0); at speed the brake raises it by 1500 / 200000 (less 0.0025
  // with the rear brake) and moves it 0.05 forward, capped at y −0.1 and z mass / 1100 + 0.2.
  struct Case {
    const char* name;
    float kmh, V;
    bool esp, rearBrake;
    float startY, startZ, normalCoM;
    Vec3 tilt;
    float brake;
    Vec3 com;
  };
  const float zCap = kBikeMass / 1100 + 0.2f;
  // The rise comes from the full brake power, not from the torque applied: the half-brake row gets
  // 1500 / 200000 − 0.0025 = 0.005 and ends at −0.345. In the height-cap row −0.105 + 0.0075 would
  // be −0.0975 and is held at −0.1. At 1 km/h or less the height goes back to normalCoM, under the
  // same cap, unless the nose is tipped down as in the stoppie pose.
  const Case cases[] = {
      {"full brake at speed", 18, -1, false, false, -0.35f, 0, kNormalCoM, {}, 1500, {0, -0.3425f, 0.05f}},
      {"half brake with rear", 18, -0.5f, false, true, -0.35f, 0, kNormalCoM, {}, 750, {0, -0.345f, 0.05f}},
      {"stability mode", 18, -1, true, false, -0.35f, 0, kNormalCoM, {}, 1500, {0, -0.35f, 0}},
      {"height cap", 18, -1, false, false, -0.105f, 0, kNormalCoM, {}, 1500, {0, -0.1f, 0.05f}},
      {"forward cap", 18, -1, false, false, -0.35f, 0.36f, kNormalCoM, {}, 1500, {0, -0.3425f, zCap}},
      {"1 km/h resets the height", 1, -1, false, false, -0.35f, 0, kNormalCoM, {}, 1500, {0, kNormalCoM, 0}},
      {"standstill caps a high rest point", 0, -1, false, false, -0.35f, 0, 0.2f, {}, 1500, {0, -0.1f, 0}},
      {"leaning 30 degrees still resets",
       0,
       -1,
       false,
       false,
       -0.35f,
       0,
       kNormalCoM,
       {0, 0, 30},
       1500,
       {0, kNormalCoM, 0}},
      {"stoppie pose keeps the height", 0, -1, false, false, -0.35f, 0, kNormalCoM, {15, 0, 0}, 1500, {0, -0.35f, 0}},
  };
  for (const Case& c : cases) {
    settledWithMarkerAt({0, c.startY, c.startZ});
    // Changed only after settling, so the marker keeps the height the row asks for until the
    // measured step.
    bike().normalCoM = c.normalCoM;
    hub().Vertical = c.V;
    hub().ESPMode = c.esp;
    hub().rearBrakeOn = c.rearBrake;
    rear().motorTorque = 50;
    tilt(c.tilt);
    // The spring is compared with its value just before the step, because restoration would change
    // it by 500 or drop it.
    const float spring = front().suspensionSpring.spring;
    stepAt(ms(c.kmh));
    ASSERT_FALSE(bike().isFrontWheelInAir) << c.name << ": only the front wheel decides, not the rear";
    EXPECT_FLOAT_EQ(front().brakeTorque, c.brake) << c.name;
    EXPECT_FLOAT_EQ(rear().motorTorque, 0) << c.name;
    expectVecNear(body().centerOfMass(), c.com, 1e-4f, c.name);
    EXPECT_TRUE(bike().forgeBlocked) << c.name;
    EXPECT_FLOAT_EQ(front().suspensionSpring.spring, spring) << c.name << ": no restoration while braking";
  }
}

TEST_F(BikeControllerTest, FrontBrakeWithTheFrontWheelInTheAirCoastsInstead) {
  // Losing ground contact matters more than the crashed state here: both runs clear all four
  // torques and return the marker from −0.35 to its rest height. A crashed bike whose front wheel
  // is on the ground keeps its front brake torque instead.
  for (bool crashed : {false, true}) {
    settledWithMarkerAt({0, -0.35f, 0});
    bike().crashed = crashed;
    hub().Vertical = -1;
    front().motorTorque = 30;
    front().brakeTorque = 40;
    rear().motorTorque = 50;
    rear().brakeTorque = 60;
    lift(2);
    step();
    const char* what = crashed ? "crashed" : "riding";
    EXPECT_TRUE(bike().isFrontWheelInAir) << what;
    EXPECT_FLOAT_EQ(front().motorTorque, 0) << what;
    EXPECT_FLOAT_EQ(front().brakeTorque, 0) << what;
    EXPECT_FLOAT_EQ(rear().motorTorque, 0) << what;
    EXPECT_FLOAT_EQ(rear().brakeTorque, 0) << what;
    expectVecNear(body().centerOfMass(), {0, kNormalCoM, 0}, 1e-5f, what);
  }
}

TEST_F(BikeControllerTest, FrontSpringDropsAtTheFirstFreeStepAndClimbsBackBy500) {
  // No settling here, since the drop happens in the very first steps. The spring restarts from
  // nothing and gains 500 in that same step, hence 500 and not 0.
  loadBike();
  std::vector<float> first;
  for (int i = 0; i < 3; ++i) {
    step();
    first.push_back(front().suspensionSpring.spring);
  }
  EXPECT_EQ(first, (std::vector<float>{500, 1000, 1500}));
  EXPECT_FALSE(bike().forgeBlocked);
  // 3 + 67 = 70 steps of 500 reach exactly 35000.
  step(67);
  EXPECT_FLOAT_EQ(front().suspensionSpring.spring, 35000);
  step(30);
  EXPECT_FLOAT_EQ(front().suspensionSpring.spring, 35000) << "never above the start value";

  // Braking sets forgeBlocked but leaves the spring alone. The first step after letting go sees
  // the flag, drops the spring and clears the flag, so the climb begins again once per braking.
  hub().Vertical = -1;
  step(2);
  EXPECT_TRUE(bike().forgeBlocked);
  EXPECT_FLOAT_EQ(front().suspensionSpring.spring, 35000);
  hub().Vertical = 0;
  step();
  EXPECT_FLOAT_EQ(front().suspensionSpring.spring, 500);
  EXPECT_FALSE(bike().forgeBlocked);
  step();
  EXPECT_FLOAT_EQ(front().suspensionSpring.spring, 1000);
}

TEST_F(BikeControllerTest, RearBrakeTakesSidewaysGripAwayBySpeedAndLettingGoGivesItBack) {
  struct Case {
    float kmh, verticalMassShift, perStep, ceiling;
  };
  // Grip loss grows by perStep up to the ceiling, and both shrink with speed. At standstill 0.9 /
  // 0.025 takes 36 steps; at 90 km/h 0.6 / 0.016 takes 38. The 60 steps below therefore reach the
  // ceiling in every row.
  const Case cases[] = {
      {0, 0, 0.025f, 0.9f},
      {90, 0, 0.025f - 90.0f / 10000, 0.9f - 90.0f / 300},  // 0.016 per step up to 0.6
      {0, 0.5f, 0.025f, 0.9f},                              // the rider's forward shift grips the front
  };
  for (const Case& c : cases) {
    const std::string what = "at " + std::to_string(c.kmh) + " km/h, shift " + std::to_string(c.verticalMassShift);
    loadBike();
    settle();
    hub().rearBrakeOn = true;
    hub().VerticalMassShift = c.verticalMassShift;
    float gain = 0;
    for (int n = 1; n <= 60; ++n) {
      stepAt(ms(c.kmh));
      // The front uses the gain before this step's rise and the shift of the previous step.
      const float shift = n == 1 ? 0 : c.verticalMassShift / 12.5f;
      EXPECT_NEAR(front().sidewaysFriction.stiffness, 1 + 3 * shift - 0.5f * gain, 1e-4f) << what << " step " << n;
      gain = std::min(gain + c.perStep, c.ceiling);
      ASSERT_NEAR(bike().stiffPowerGain, gain, 1e-4f) << what << " step " << n;
      EXPECT_NEAR(rear().sidewaysFriction.stiffness, 1 - gain, 1e-4f) << what;
      EXPECT_FLOAT_EQ(rear().brakeTorque, kBrakePower * 0.5f) << what;
    }
    EXPECT_NEAR(rear().sidewaysFriction.stiffness, 1 - c.ceiling, 1e-5f) << what;
    hub().rearBrakeOn = false;
    hub().VerticalMassShift = 0;
    // Release takes 0.05 a step, so 0.9 is gone after 18 steps and 20 are enough. Now both wheels
    // follow 1 − gain with the gain already lowered in the same step, unlike the front wheel under
    // braking.
    for (int n = 1; n <= 20; ++n) {
      stepAt(ms(c.kmh));
      gain = std::max(gain - 0.05f, 0.0f);
      ASSERT_NEAR(bike().stiffPowerGain, gain, 1e-4f) << what << " release step " << n;
      EXPECT_NEAR(rear().sidewaysFriction.stiffness, 1 - gain, 1e-4f) << what;
      EXPECT_NEAR(front().sidewaysFriction.stiffness, 1 - gain, 1e-4f) << what;
      EXPECT_FLOAT_EQ(rear().brakeTorque, 0) << what;
    }
    EXPECT_FLOAT_EQ(bike().stiffPowerGain, 0) << what;
  }
}

TEST_F(BikeControllerTest, ReverseEngagesOnlyWhenTheSpeedReadsZero) {
  struct Case {
    float metresPerSecond;
    bool crashed, engaged;
  };
  // The test is on the rounded read-out: 0.04 km/h reads 0.0 and engages, 0.1 does not. The last
  // row has to engage, because the check after the loop goes on with that bike.
  const Case cases[] = {
      {ms(18), false, false}, {ms(0.1f), false, false}, {ms(0.04f), false, true},  // reads 0.0
      {0, true, false},       {0, false, true},
  };
  for (const Case& c : cases) {
    loadBike();
    settle();
    hub().reverse = true;
    bike().crashed = c.crashed;
    stepAt(c.metresPerSecond);
    EXPECT_EQ(bike().isReverseOn, c.engaged)
        << "at " << kmh(c.metresPerSecond) << " km/h" << (c.crashed ? ", crashed" : "");
  }
  hub().reverse = false;
  stepAt(ms(18));
  EXPECT_TRUE(bike().isReverseOn) << "the controller never clears it";
}

TEST_F(BikeControllerTest, ReverseTorqueDrivesBackwardsUpToVTimesTorqueOver100AndNeverWheelies) {
  // 0.89 × 200 / 100 = 1.78 km/h.
  struct Case {
    float V, kmh, torque;
  };
  // Each row is ten times the speed read-out less the limit V × 200 / 100: at V 0.89 and 1 km/h,
  // (1 − 1.78) × 10 = −7.8. Past the limit the sign flips and the torque holds the bike back. V 1
  // gives −20 at rest, without the 1.2 of forward full throttle.
  const Case cases[] = {
      {0.89f, 0, -17.8f}, {0.89f, 1, -7.8f}, {0.89f, 1.7f, -0.8f}, {0.89f, 1.8f, 0.2f}, {1, 0, -20}, {1, 2.5f, 5},
  };
  loadBike();
  settle();
  bike().isReverseOn = true;
  for (const Case& c : cases) {
    const std::string what = "V " + std::to_string(c.V) + " at " + std::to_string(c.kmh) + " km/h";
    hub().Vertical = c.V;
    stepAt(ms(c.kmh));
    EXPECT_NEAR(rear().motorTorque, c.torque, 1e-3f) << what;
    EXPECT_NEAR(body().angularDrag(), ms(c.kmh) / 20 + 7, 1e-3f) << what << ": no full-throttle drag";
    expectVecNear(body().centerOfMass(), {0, kNormalCoM, 0}, 1e-5f, what + ": no wheelie shift");
  }
}

TEST_F(BikeControllerTest, EngineSpeedFollowsTheRearWheelAndTheGearboxSearchesUpAndDown) {
  // Ratios 20, 10, 5; shift up at 5000, clamp above 6000, shift down at 1000. Each case holds for
  // a window of rear-wheel rpm, which rolling at the given speed reaches.
  struct Case {
    int gear;
    float metresPerSecond, rpmLow, rpmHigh;
    bool overRedline;
    int newGear;
  };
  // A worked row: at 500 to 1000 rpm first gear is over the redline, second gives 5000 to 10000
  // and third 2500 to 5000, so the search upwards skips second. Downwards from third, 50 to 100
  // rpm gives at most 1000 in second and 1000 to 2000 in first, so it ends in first.
  const Case cases[] = {
      {0, 10, 250, 300, false, 1},  // 5000 … 6000 in first: the first gear below 5000 is second
      {0, 15, 300, 500, true, 1},   // over the redline it reads 5000 and still shifts
      {0, 20, 500, 1000, true, 2},  // second would be over 5000 too
      {0, 60, 1000, 1e6, true, 0},  // no gear is below 5000: stays
      {1, 10, 100, 500, false, 1},  // between the shift points: no shift
      {2, 5, 100, 200, false, 1},   // from the top down, the first above 1000 is second
      {2, 2, 50, 100, false, 0},    // only first gear gives more than 1000
      {2, 0, -40, 40, false, 2},    // standing: no gear does
  };
  const float ratios[] = {20, 10, 5};
  for (const Case& c : cases) {
    const std::string what = "gear " + std::to_string(c.gear) + " at " + std::to_string(c.metresPerSecond) + " m/s";
    loadBike();
    settle();
    stepAt(c.metresPerSecond, 80);  // the wheel spins up towards the road speed
    // Chosen only after the wheel is up to speed, since the gearbox also shifts during the 80
    // steps before.
    bike().CurrentGear = c.gear;
    // Read before the step because the controller works from the rpm the previous step left
    // behind. The asserts then confirm that the row's window of rpm really holds.
    const float rpm = rear().rpm();
    ASSERT_GT(rpm, c.rpmLow) << what;
    ASSERT_LT(rpm, c.rpmHigh) << what;
    stepAt(c.metresPerSecond);
    if (c.overRedline) EXPECT_FLOAT_EQ(bike().EngineRPM, 5000) << what;
    else EXPECT_NEAR(bike().EngineRPM, rpm * ratios[c.gear], 1e-2f) << what << ": not recomputed after the shift";
    EXPECT_EQ(bike().CurrentGear, c.newGear) << what;
  }
}

TEST_F(BikeControllerTest, SpeedReadsInTenthsOfKmhWithHalvesToTheEvenTenth) {
  // Velocities whose km/h × 10 comes out at exactly the value, as the controller computes it.
  auto velocityFor = [](float tenths) {
    // Dividing by 36 can miss by a few float steps, so the loop walks to neighbouring floats until
    // the product is exact, for 200 tries at most. The assert before the step catches a value that
    // was not reached.
    float v = tenths / 36.0f;
    for (int i = 0; i < 200 && v * 3.6f * 10.0f != tenths; ++i)
      v = std::nextafter(v, v * 3.6f * 10.0f < tenths ? 1e9f : 0.0f);
    return v;
  };
  struct Case {
    float tenths, reading;
  };
  // 12.5 goes down to 12 and 25.5 up to 26, both even; 0.5 goes to 0. 12.75 is no tie and rounds
  // to 13 as usual.
  const Case cases[] = {{12.5f, 1.2f}, {25.5f, 2.6f}, {12.75f, 1.3f}, {0.5f, 0}, {1000, 100}};
  loadBike();
  settle();
  for (const Case& c : cases) {
    const float v = velocityFor(c.tenths);
    body().setVelocity({0, 0, v});
    ASSERT_EQ(body().velocity().magnitude() * 3.6f * 10.0f, c.tenths);
    step();
    EXPECT_FLOAT_EQ(bike().bikeSpeed, c.reading) << c.tenths << " tenths";
  }
}

TEST_F(BikeControllerTest, RiderLeanMovesTheMarkerAndLettingGoReturnsItAtTheNextApply) {
  loadBike();
  settle();
  hub().VerticalMassShift = 0.5f;
  hub().HorizontalMassShift = -0.4f;
  step();
  // The forward shift is 0.5 / 12.5 = 0.04 and the sideways one −0.4 / 40 = −0.01.
  EXPECT_FLOAT_EQ(bike().tmpMassShift, 0.04f);
  expectVecNear(marker().localPosition(), {-0.01f, kNormalCoM, 0.04f}, 1e-6f, "leaning");
  expectVecNear(body().centerOfMass(), {-0.01f, kNormalCoM, 0.04f}, 1e-6f, "leaning");
  hub().VerticalMassShift = 0;
  hub().HorizontalMassShift = 0;
  step();
  EXPECT_FLOAT_EQ(bike().tmpMassShift, 0);
  expectVecNear(marker().localPosition(), {0, kNormalCoM, 0}, 1e-6f, "let go");
  expectVecNear(body().centerOfMass(), {-0.01f, kNormalCoM, 0.04f}, 1e-6f, "the body keeps the last applied point");
  step();
  expectVecNear(body().centerOfMass(), {0, kNormalCoM, 0}, 1e-6f, "applied by the next coasting step");
}

TEST_F(BikeControllerTest, RestartPutsTheBikeUprightAtRestOrBackAtTheStart) {
  for (bool full : {false, true}) {
    const char* what = full ? "full restart" : "restart";
    loadBike();
    settle();
    // Pitch and roll are disturbed along with the heading: a plain restart keeps only the heading
    // of 45 degrees and sets the bike down 0.1 higher, a full one goes back to the start pose.
    obj("Bike")->transform().setPositionAndRotation({5, 2, 7}, Quat::euler(20, 45, 30));
    body().setVelocity({3, 1, 4});
    body().setAngularVelocity({1, 2, 3});
    bike().crashed = true;
    marker().setLocalPosition({0.3f, 0.2f, 0.1f});
    front().motorTorque = front().brakeTorque = rear().motorTorque = rear().brakeTorque = 10;
    hub().restartBike = true;
    hub().fullRestartBike = full;
    step();
    const engine::Transform& t = obj("Bike")->transform();
    expectVecNear(t.position(), full ? Vec3{0, 1.1f, -11} : Vec3{5, 2.1f, 7}, 0.01f, what);
    EXPECT_LT(engine::angleBetween(t.rotation(), full ? Quat::identity() : Quat::euler(0, 45, 0)), 0.5f) << what;
    EXPECT_FALSE(bike().crashed) << what;
    EXPECT_LT(body().velocity().magnitude(), 9.81f * 0.02f + 0.01f) << what << ": one step of gravity at most";
    EXPECT_LT(body().angularVelocity().magnitude(), 0.01f) << what;
    expectVecNear(marker().localPosition(), {0, kNormalCoM, 0}, 1e-6f, what);
    expectVecNear(body().centerOfMass(), {0, kNormalCoM, 0}, 1e-6f, what);
    for (float torque : {front().motorTorque, front().brakeTorque, rear().motorTorque, rear().brakeTorque})
      EXPECT_FLOAT_EQ(torque, 0) << what;
  }
}

TEST_F(BikeControllerTest, CrashedBikeNeitherDrivesBrakesSteersNorReversesButTheRiderStillShifts) {
  loadBike();
  settle();
  bike().crashed = true;
  body().setDrag(3);
  body().setAngularDrag(4);
  // 1000 above the start value, so the expected 35500 shows that the rear spring relaxes even in a
  // crash.
  rear().suspensionSpring.spring = 36000;
  // Has to survive both steps below: neither the throttle, which would otherwise release the
  // brake, nor the braking input may write it.
  front().brakeTorque = 123;
  rear().motorTorque = 50;
  bike().stiffPowerGain = 0.5f;
  hub().Vertical = 1;
  hub().Horizontal = 1;
  hub().reverse = true;
  hub().rearBrakeOn = true;
  hub().VerticalMassShift = 0.5f;
  stepAt(0);
  EXPECT_FLOAT_EQ(rear().motorTorque, 0) << "forced off";
  EXPECT_FLOAT_EQ(front().steerAngle, 0);
  EXPECT_FALSE(bike().isReverseOn);
  EXPECT_FLOAT_EQ(rear().brakeTorque, 0);
  EXPECT_NEAR(bike().stiffPowerGain, 0.45f, 1e-6f) << "grip returns as when the brake is off";
  EXPECT_FLOAT_EQ(body().drag(), 3) << "no air-resistance update";
  EXPECT_FLOAT_EQ(body().angularDrag(), 4);
  EXPECT_FLOAT_EQ(rear().suspensionSpring.spring, 35500);
  EXPECT_FLOAT_EQ(bike().tmpMassShift, 0.04f);
  EXPECT_FLOAT_EQ(marker().localPosition().z, 0.04f);

  hub().Vertical = -1;
  stepAt(ms(18));
  ASSERT_FALSE(bike().isFrontWheelInAir);
  EXPECT_FLOAT_EQ(front().brakeTorque, 123) << "no front braking";
  EXPECT_NEAR(bike().bikeSpeed, 18, 0.05f) << "the read-out still runs";
}

TEST_F(BikeControllerTest, WheelVisualsStandOnTheGroundOrHangAtFullDroopAndPoseForkAndSwingArm) {
  for (bool inAir : {false, true}) {
    const char* what = inAir ? "in the air" : "on the ground";
    loadBike();
    settle();
    if (inAir) lift(2);
    // A wheel at local height −0.1 puts the fork at −0.25, moves the wheel by (−0.25 + 0.4) / −5 =
    // −0.03 along z and pitches the swing arm to −18, read as 342 degrees. Checking three steps in
    // a row shows that the shift is set anew and not added up.
    for (int i = 0; i < 3; ++i) {  // the fork's shift of the wheel does not build up
      step();
      const engine::Transform& wheel = obj("Bike/coll_front_wheel/FrontMesh")->transform();
      const engine::Transform& rearWheel = obj("Bike/coll_rear_wheel/RearMesh")->transform();
      const engine::Transform& fork = obj("Bike/ForkLower")->transform();
      EXPECT_EQ(bike().isFrontWheelInAir, inAir) << what;
      if (inAir) EXPECT_NEAR(rearWheel.localPosition().y, -kSuspensionDistance, 1e-4f) << what;
      else EXPECT_NEAR(rearWheel.position().y, kWheelRadius, 0.01f) << what;
      EXPECT_NEAR(fork.localPosition().y, wheel.localPosition().y - 0.15f, 1e-5f) << what;
      EXPECT_NEAR(wheel.localPosition().z, (fork.localPosition().y + 0.4f) / -5, 1e-4f) << what << " step " << i;
      const float armPitch = std::fmod(rearWheel.localPosition().y * 100 - 8 + 360, 360.0f);
      EXPECT_NEAR(obj("Bike/SwingArm")->transform().localEulerAngles().x, armPitch, 1e-2f) << what;
      EXPECT_EQ(obj("Bike/coll_rear_wheel/Spare")->transform().localPosition(), Vec3{}) << "only the first child";
    }
  }
  // The visible front wheel turns with the steer angle of the step before, and the rear spins at
  // the wheel's rpm.
  loadBike();
  settle();
  hub().Horizontal = 1;
  step(2);
  EXPECT_NEAR(obj("Bike/coll_front_wheel/FrontMesh")->transform().localEulerAngles().y, 60, 1e-2f);
  // Twenty steps bring the wheel up to speed before its rotation is sampled.
  stepAt(5, 20);
  const Quat before = obj("Bike/coll_rear_wheel/RearMesh")->transform().localRotation();
  const float rpm = rear().rpm();
  stepAt(5);
  const Quat after = obj("Bike/coll_rear_wheel/RearMesh")->transform().localRotation();
  // One step lasts 0.02 s, so 150 rpm would turn the wheel by 18 degrees. angleBetween measures at
  // most half a turn, which this speed stays well below.
  EXPECT_NEAR(engine::angleBetween(before, after), 0.02f * rpm / 60 * 360, 0.5f);
}

TEST_F(BikeControllerTest, StabilityMarkerShowsExactlyWhileStabilityModeIsOn) {
  loadBike();
  step();
  EXPECT_FALSE(obj("EspText")->activeSelf());
  hub().ESPMode = true;
  step();
  EXPECT_TRUE(obj("EspText")->activeSelf());
  hub().ESPMode = false;
  step();
  EXPECT_FALSE(obj("EspText")->activeSelf());
}

TEST_F(BikeControllerTest, AMissingReferenceStopsTheStepWhereItIsFirstNeeded) {
  loadBike();
  settle();
  // Removed after settling, so start-up has already run with the marker in place and only the
  // measured step meets the gap.
  eng().destroyImmediate(obj("Bike/CoM"));
  hub().Vertical = 0.89f;
  // Steering input at a speed where the limit is well above zero, so a steer angle of 0 proves
  // that the step ended before the steering.
  hub().Horizontal = 1;
  hub().ESPMode = true;
  stepAt(ms(18));
  EXPECT_TRUE(logged("BikeController on /Bike: missing reference to Object")) << logText();
  // Everything up to the first use of the marker ran (the drive sets the torque just before it);
  // the steering after it did not.
  EXPECT_TRUE(bike().ESP);
  EXPECT_NEAR(bike().bikeSpeed, 18, 0.05f);
  EXPECT_NEAR(body().drag(), ms(18) / 210, 1e-5f);
  EXPECT_FLOAT_EQ(rear().motorTorque, 0.89f * kTorque);
  EXPECT_FLOAT_EQ(front().steerAngle, 0);
}

}  // namespace
