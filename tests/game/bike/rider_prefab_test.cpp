// The riders as the bikes carry them: every rider on every bike plays the shared controller with
// the six states, sits up at a standstill, tucks in at speed and hangs off into a lean with the
// knee out, its hands on the bars and its boots on the pegs.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "engine/anim/animation_controller.h"
#include "engine/physics/rigid_body.h"
#include "game/bike/anim_controller.h"
#include "game/game_fixture.h"

namespace {

using engine::Vec3;

class RiderPrefabTest : public testing_support::GameFixture, public testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    const std::string riders = std::string("riders_") + GetParam();
    useShippedPrefabs({riders});
    // The body is out of the simulation, so that the bike keeps the speed and lean it is given.
    loadSceneJson(R"({"objects": [{"name": "Bike", "components": [{"type": "RigidBody", "enabled": false}],
        "children": [{"prefab": ")" +
                  riders + R"(", "name": "Riders"}]}]})");
  }
  engine::Object& bike() { return *obj("Bike"); }
  std::string rider(int i) { return "Bike/Riders/Rider" + std::to_string(i); }
  // Where a part of the rider is, in the bike's own space.
  Vec3 at(int i, const std::string& part) {
    engine::Object* o = obj(rider(i) + "/" + part);
    if (!o) ADD_FAILURE() << "no " << rider(i) << "/" << part;
    return o ? bike().transform().inverseTransformPoint(o->transform().position()) : Vec3{};
  }
  void ride(float v, float leanDegrees, float seconds) {
    bike().transform().setRotation(engine::Quat::euler(0, 0, leanDegrees));
    bike().getComponent<engine::RigidBody>()->setVelocity({0, 0, v});
    runSeconds(seconds);
  }
  // How far the top of an upper arm is from where the body has taken its shoulder.
  float shoulderGap(int i, const std::string& side) {
    engine::Transform& upper = obj(rider(i) + "/Upper")->transform();
    engine::Transform& arm =
        obj(rider(i) + "/Grip" + side + "/Arm" + side + "/Elbow" + side + "/UpperArm" + side)->transform();
    auto& seen = shoulders_[i][side];
    if (!seen) {
      // At rest the shoulder is the end of the upper arm nearer the neck.
      const Vec3 neck = obj(rider(i) + "/Upper/Neck")->transform().position();
      const Vec3 a = arm.transformPoint({0, 1, 0}), b = arm.transformPoint({0, -1, 0});
      const bool top = (a - neck).magnitude() < (b - neck).magnitude();
      seen = std::pair{top ? 1.0f : -1.0f, upper.inverseTransformPoint(top ? a : b)};
    }
    return (arm.transformPoint({0, seen->first, 0}) - upper.transformPoint(seen->second)).magnitude();
  }
  std::map<int, std::map<std::string, std::optional<std::pair<float, Vec3>>>> shoulders_;
  struct Body {
    Vec3 helmet, gloveL, gloveR, bootL, bootR, kneeL, kneeR;
    float gapL, gapR;
  };
  Body body(int i) {
    return {at(i, "Upper/Head/Helmet"), at(i, "GripL/ArmL/GloveL"), at(i, "GripR/ArmR/GloveR"),
            at(i, "HipL/LegL/BootL"),   at(i, "HipR/LegR/BootR"),   at(i, "HipL/LegL/ShinL"),
            at(i, "HipR/LegR/ShinR"),   shoulderGap(i, "L"),        shoulderGap(i, "R")};
  }
};

TEST_P(RiderPrefabTest, EveryRiderPlaysTheSharedControllerWithTheSixStates) {
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(rider(i));
    engine::Object& r = *obj(rider(i));
    r.setActive(true);
    auto* anim = r.getComponent<engine::AnimationController>();
    ASSERT_NE(anim, nullptr);
    ASSERT_NE(r.getComponent<game::animController>(), nullptr);
    ASSERT_TRUE(anim->controller);
    EXPECT_EQ(anim->controller->name, "rider.json");
    const engine::AnimationLayer& base = anim->controller->layers.at(0);
    for (const char* state : {"Idle", "acc", "InSpeed", "RightTurn", "LeftTurn", "InSpeedCont"}) {
      const int s = base.findState(state);
      ASSERT_GE(s, 0) << state;
      const auto& behaviours = base.states[static_cast<size_t>(s)].behaviours;
      const bool turn = std::string(state).find("Turn") != std::string::npos;
      ASSERT_EQ(behaviours.size(), turn ? 1u : 0u) << state;
      if (turn) {
        EXPECT_EQ(behaviours[0].type->name, "RootMotionOff");
      }
    }
  }
  ride(12, 300, 0.2f);
  for (int i = 1; i <= 4; ++i)
    EXPECT_EQ(obj(rider(i))->getComponent<engine::AnimationController>()->currentState(), "RightTurn");
  EXPECT_EQ(logText(), "");  // every clip found every part it turns
}

TEST_P(RiderPrefabTest, SitsUpStandingTucksInAtSpeedAndHangsOffIntoALean) {
  for (int i = 2; i <= 4; ++i) obj(rider(i))->setActive(true);
  Body rest[5];
  for (int i = 1; i <= 4; ++i) rest[i] = body(i);

  ride(0, 0, 3);
  Body idle[5];
  for (int i = 1; i <= 4; ++i) idle[i] = body(i);
  ride(12, 0.5f, 2);
  Body tuck[5];
  for (int i = 1; i <= 4; ++i) tuck[i] = body(i);
  ride(12, 300, 0.3f);  // leaning 59 degrees to the right: past the clip's end
  Body right[5];
  for (int i = 1; i <= 4; ++i) right[i] = body(i);
  ride(12, 60, 0.3f);
  Body left[5];
  for (int i = 1; i <= 4; ++i) left[i] = body(i);
  ride(12, 339, 0.3f);  // half the turn clip
  Body half[5];
  for (int i = 1; i <= 4; ++i) half[i] = body(i);

  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(rider(i));
    // Standing: sat up, the head back from where the seat puts it. Tucked: the head well forward
    // of both and no higher than the seat puts it.
    EXPECT_LT(idle[i].helmet.z, rest[i].helmet.z - 0.02f);
    EXPECT_GT(tuck[i].helmet.z, rest[i].helmet.z + 0.05f);
    EXPECT_GT(tuck[i].helmet.z, idle[i].helmet.z + 0.1f);
    EXPECT_LT(tuck[i].helmet.y, rest[i].helmet.y);
    // Into the lean: the head to the inside, the inside knee out, the outside one left alone.
    EXPECT_GT(right[i].helmet.x, rest[i].helmet.x + 0.15f);
    EXPECT_LT(left[i].helmet.x, rest[i].helmet.x - 0.15f);
    EXPECT_GT(right[i].kneeR.x, rest[i].kneeR.x + 0.03f);
    EXPECT_LT(left[i].kneeL.x, rest[i].kneeL.x - 0.03f);
    EXPECT_NEAR(right[i].kneeL.x, rest[i].kneeL.x, 1e-3f);
    EXPECT_NEAR(left[i].kneeR.x, rest[i].kneeR.x, 1e-3f);
    // The lean pose grows with the lean, most of it in the first 20 degrees.
    EXPECT_GT(half[i].helmet.x - rest[i].helmet.x, (right[i].helmet.x - rest[i].helmet.x) * 0.6f);
    EXPECT_LT(half[i].helmet.x - rest[i].helmet.x, (right[i].helmet.x - rest[i].helmet.x) * 0.85f);
    // In every pose the hands hold the grips, the boots stand on the pegs and each arm reaches
    // up to its shoulder.
    for (const Body* b : {&idle[i], &tuck[i], &right[i], &left[i], &half[i]}) {
      EXPECT_LT((b->gloveL - rest[i].gloveL).magnitude(), 1e-3f);
      EXPECT_LT((b->gloveR - rest[i].gloveR).magnitude(), 1e-3f);
      EXPECT_LT((b->bootL - rest[i].bootL).magnitude(), 1e-3f);
      EXPECT_LT((b->bootR - rest[i].bootR).magnitude(), 1e-3f);
      EXPECT_LT(b->gapL, 0.07f);
      EXPECT_LT(b->gapR, 0.07f);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Bikes, RiderPrefabTest,
                         testing::Values("naked", "tourer", "dirt", "cruiser", "cafe", "supermoto", "sport"));

}  // namespace
