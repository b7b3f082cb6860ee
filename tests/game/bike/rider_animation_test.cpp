// The rider's animation state from the bike's speed and lean, rule by rule at the bounds, and the
// behaviour that holds root motion off in the states that carry it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/animation_controller.h"
#include "engine/physics/rigid_body.h"
#include "game/bike/anim_controller.h"
#include "game/game_fixture.h"

namespace {

// The six states and a seventh the test cuts to before a frame: a frame that ends in "Probe"
// asked for no state. No state has a clip, so each lasts 1 s.
const char* kRules = R"({"layers": [{"defaultState": "Probe", "states": [
    {"name": "Probe"}, {"name": "Idle"}, {"name": "acc"}, {"name": "InSpeed"}, {"name": "InSpeedCont"},
    {"name": "RightTurn", "loop": false, "behaviours": [{"type": "RootMotionOff", "ColliderTestTime": 0.25}]},
    {"name": "LeftTurn", "loop": false, "behaviours": [{"type": "RootMotionOff"}]}]}]})";

// A rotation about z whose lean reads back as exactly `z`, so that a bound is met exactly: the
// nearest quaternion to the angle, or one a few steps of its last digit away.
std::optional<engine::Quat> leanReadingExactly(float z) {
  const double half = z * std::acos(-1.0) / 360;
  const float s0 = static_cast<float>(std::sin(half));
  const float sign = std::cos(half) < 0 ? -1.0f : 1.0f;
  for (int k = 0; k < 4096; ++k) {
    float up = s0, down = s0;
    for (int i = 0; i < k; ++i) {
      up = std::nextafter(up, 2.0f);
      down = std::nextafter(down, -2.0f);
    }
    for (float s : {up, down}) {
      const engine::Quat q{0, 0, s, sign * std::sqrt(std::max(0.0f, 1 - s * s))};
      if (q.eulerAngles().z == z) return q;
    }
  }
  return std::nullopt;
}

class RiderAnimationTest : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(assetDir() / "anim");
    std::ofstream(assetDir() / "anim" / "rules.json") << kRules;
  }
  // The bike's body is out of the simulation, so that it keeps exactly the speed and lean the
  // test gives it.
  void load(const std::string& bikeComponents = R"({"type": "RigidBody", "enabled": false})") {
    loadSceneJson(R"({"objects": [{"name": "Bike", "components": [)" + bikeComponents + R"(],
        "children": [{"name": "Riders", "children": [{"name": "Rider", "components": [
          {"type": "AnimationController", "controller": "rules.json", "applyRootMotion": true},
          {"type": "animController"}]}]}]}]})");
  }
  engine::AnimationController& rider() {
    return *obj("Bike/Riders/Rider")->getComponent<engine::AnimationController>();
  }
  // Rolls the bike at `v` metres per second, leaning to `z`.
  void ride(float v, float z) {
    const auto lean = leanReadingExactly(z);
    ASSERT_TRUE(lean) << z;
    obj("Bike")->transform().setRotation(*lean);
    obj("Bike")->getComponent<engine::RigidBody>()->setVelocity({v, 0, 0});
  }
  // One frame, after which the bike must still be as `ride` put it. Frames of 1/64 s add up
  // exactly, so that a fade's length shows as a whole number of them.
  void frame(float v, float z) {
    frames(1, 1.0f / 64);
    ASSERT_EQ(obj("Bike")->getComponent<engine::RigidBody>()->velocity().magnitude(), v);
    ASSERT_EQ(obj("Bike")->transform().eulerAngles().z, z);
  }
};

struct Case {
  float v, z;
  const char* state;  // "Probe": no state asked for
  float start = -1;   // the turn's start, as a fraction of its clip
};

TEST_F(RiderAnimationTest, EachRuleAsksForItsStateOnlyInsideItsStrictBounds) {
  load();
  const Case cases[] = {
      {0, 0, "Idle"},
      {0.5f, 0, "Idle"},
      {1, 0, "Probe"},
      {1.5f, 0, "acc"},
      {4.5f, 0, "acc"},
      {5, 0, "Probe"},
      {5.5f, 0, "InSpeed"},
      {7, 0.5f, "InSpeed"},  // upright at 7 m/s: no cruise, v <= 10
      {9.5f, 0, "InSpeed"},
      {10, 0, "Probe"},
      {10, 0.5f, "Probe"},
      {12, 0, "Probe"},  // exactly upright: outside both cruise bands
      {12, 0.5f, "InSpeedCont"},
      {12, 1, "Probe"},
      {12, 1.5f, "LeftTurn", 0.5f / 40},
      {12, 20, "LeftTurn", 19.0f / 40},
      {12, 88, "LeftTurn", 87.0f / 40},
      {12, 89, "Probe"},
      {12, 90, "Probe"},
      {12, 270, "Probe"},
      {12, 271, "Probe"},
      {12, 272, "RightTurn", 87.0f / 40},
      {12, 300, "RightTurn", 59.0f / 40},  // past the clip's end
      {12, 358.5f, "RightTurn", 0.5f / 40},
      {12, 359, "Probe"},
      {12, 359.05f, "Probe"},
      {12, 359.1f, "Probe"},
      {12, 359.5f, "InSpeedCont"},
      {12, 359.9f, "Probe"},
      {12, 359.95f, "Probe"},
      {7, 359.5f, "InSpeed"},
      {3, 300, "RightTurn", 59.0f / 40},  // the turn's request comes last and wins
      {0, 20, "LeftTurn", 19.0f / 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "v " << c.v << ", z " << c.z);
    rider().play("Probe", 0, 0.0f);
    ride(c.v, c.z);
    frame(c.v, c.z);
    EXPECT_EQ(rider().currentState(), c.state);
    if (c.start >= 0) {
      EXPECT_FLOAT_EQ(rider().normalizedTime(), c.start);
    }
  }
  EXPECT_EQ(logText(), "");
}

TEST_F(RiderAnimationTest, TheStateIsAskedForAgainEveryFrameWhileItsConditionHolds) {
  load();
  for (int i = 0; i < 5; ++i) {
    rider().play("InSpeed", 0, 0.0f);  // overruled each frame
    ride(0, 0);
    frame(0, 0);
    EXPECT_EQ(rider().currentState(), "Idle");
  }
  for (int i = 0; i < 5; ++i) {
    ride(12, 300);
    frame(12, 300);
    // Put back at the lean's point each frame instead of playing on.
    EXPECT_EQ(rider().currentState(), "RightTurn");
    EXPECT_FLOAT_EQ(rider().normalizedTime(), 59.0f / 40);
  }
}

TEST_F(RiderAnimationTest, FadesOverTheFractionOfTheStateThatEachRuleGives) {
  load();
  struct Fade {
    float v, z;
    const char* state;
    int frames;  // of 1/64 s, with the state lasting 1 s
  };
  const Fade fades[] = {{0, 0, "Idle", 20},        {3, 0, "acc", 20},       {7, 0, "InSpeed", 20},
                        {12, 300, "RightTurn", 4}, {12, 20, "LeftTurn", 4}, {12, 0.5f, "InSpeedCont", 32}};
  for (const Fade& f : fades) {
    SCOPED_TRACE(f.state);
    rider().play("Probe", 0, 0.0f);
    ride(1, 0);  // asks for nothing
    frame(1, 0);
    ASSERT_EQ(rider().currentState(), "Probe");
    ASSERT_FALSE(rider().inTransition());
    int fading = 0;
    for (int i = 0; i < 60; ++i) {
      ride(f.v, f.z);
      frame(f.v, f.z);
      ASSERT_EQ(rider().currentState(), f.state);
      if (!rider().inTransition()) break;
      ++fading;
    }
    EXPECT_EQ(fading, f.frames);
  }
}

TEST_F(RiderAnimationTest, RootMotionIsOffWhileATurnStateIsCurrentAndOnAgainWhenItEnds) {
  load();
  ride(0, 0);
  frame(0, 0);
  EXPECT_TRUE(rider().applyRootMotion);
  ride(12, 300);
  frame(12, 300);
  EXPECT_FALSE(rider().applyRootMotion);
  ride(12, 20);  // from one turn to the other: the exit sets it, the enter clears it again
  frame(12, 20);
  EXPECT_EQ(rider().currentState(), "LeftTurn");
  EXPECT_FALSE(rider().applyRootMotion);
  ride(7, 0);
  frame(7, 0);
  EXPECT_EQ(rider().currentState(), "InSpeed");
  EXPECT_TRUE(rider().applyRootMotion);
  rider().applyRootMotion = false;  // a state without the behaviour leaves the flag alone
  ride(3, 0);
  frame(3, 0);
  EXPECT_EQ(rider().currentState(), "acc");
  EXPECT_FALSE(rider().applyRootMotion);
}

TEST_F(RiderAnimationTest, ABikeWithoutARigidBodyIsAnErrorLineAndNoState) {
  load(R"({"type": "BoxCollider"})");
  frames(2);
  EXPECT_TRUE(logged("animController on /Bike/Riders/Rider: /Bike has no rigid body")) << logText();
  EXPECT_EQ(rider().currentState(), "Probe");
}

}  // namespace
