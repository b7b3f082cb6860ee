// Skid marks: where they go and which way they point, their sizes, when none are laid, and how
// each fades and goes while the template stays.

#include "game/bike/bike_skid.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/render/mesh_renderer.h"
#include "game/bike/bike_fixture.h"
#include "game/bike/skid_marks_destr.h"

namespace {

using engine::Vec3;
using testing_support::BikeFixture;
using testing_support::BikeOptions;

class BikeSkidTest : public BikeFixture {
 protected:
  // The controller is switched off: grip, brake and speed are the test's.
  void SetUp() override {
    BikeOptions o;
    o.controllerEnabled = false;
    o.extraComponents = R"(, {"type": "BikeSkid", "skidMarkDecal": "SkidMark"})";
    o.extraObjects = R"(,
      {"name": "SkidMark", "template": true, "components": [{"type": "SkidMarksDestr"}],
       "children": [{"name": "Decal", "position": [0, 0, 0.4], "scale": [0.014, 1, 0.08], "components": [
         {"type": "MeshRenderer", "mesh": "plane", "color": "#202020D0", "transparent": true, "decal": true}]}]})";
    loadBike(o);
    settle();
    bike().frontBrakePower = 1500;
    grip(1);
    frontBrake(0);
    bike().bikeSpeed = 20;
  }
  game::BikeSkid& skid() { return *obj("Bike")->getComponent<game::BikeSkid>(); }
  void grip(float rearStiffness) { rear().sidewaysFriction.stiffness = rearStiffness; }
  void frontBrake(float torque) { front().brakeTorque = torque; }
  std::vector<game::SkidMarksDestr*> marks() { return eng().findAllComponents<game::SkidMarksDestr>(); }
  // Where a wheel touches the road, raised as the marks are.
  Vec3 contact(engine::WheelCollider& w) {
    engine::WheelHit h;
    EXPECT_TRUE(w.getGroundHit(h));
    return h.point + Vec3{0, 0.02f, 0};
  }
  static void expectNear(Vec3 a, Vec3 b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
  }
  // The mark's forward axis in the world.
  static Vec3 pointing(game::SkidMarksDestr* m) { return m->transform().rotation() * Vec3::forward(); }
};

TEST_F(BikeSkidTest, TheFirstContactOnlyRecordsThenEachRearMarkPointsBackAtTheOneBefore) {
  stepAt(5);  // rolling, so that each step finds the road a little further on
  grip(0.49f);
  // A step reads the contact the step before found.
  const Vec3 road = contact(rear());
  stepAt(5);
  EXPECT_TRUE(marks().empty());
  const Vec3 first = skid().lastSkidMarkPos;
  expectNear(first, road);
  EXPECT_NEAR(first.y, 0.02f, 0.005f);  // on the road, not in it

  stepAt(5);
  ASSERT_EQ(marks().size(), 1u);
  game::SkidMarksDestr* mark = marks()[0];
  expectNear(mark->transform().position(), skid().skidMarkPos);
  expectNear(skid().relativePos, first - skid().skidMarkPos);
  EXPECT_GT(skid().relativePos.magnitude(), 0.05f);
  expectNear(pointing(mark), skid().relativePos.normalized(), 1e-3f);
  EXPECT_LT(pointing(mark).z, -0.99f);  // the bike rides along +z, the mark points back
  expectNear(mark->transform().localScale(), {1, 1, 1});
  EXPECT_TRUE(mark->object().activeSelf());

  stepAt(5, 3);
  EXPECT_EQ(marks().size(), 4u);
}

TEST_F(BikeSkidTest, FrontMarksAreSixTenthsAndTwoRulesInOneStepChainTwoMarks) {
  grip(0.2f);
  frontBrake(1500);
  stepAt(5);
  // The rear contact was the first of all and only recorded; the front mark points back at it.
  ASSERT_EQ(marks().size(), 1u);
  expectNear(marks()[0]->transform().localScale(), {0.6f, 0.6f, 0.6f});
  EXPECT_LT(pointing(marks()[0]).z, -0.99f);
  const Vec3 previousFront = marks()[0]->transform().position();

  stepAt(5);
  ASSERT_EQ(marks().size(), 3u);
  game::SkidMarksDestr* rearMark = marks()[1];
  game::SkidMarksDestr* frontMark = marks()[2];
  expectNear(rearMark->transform().localScale(), {1, 1, 1});
  expectNear(frontMark->transform().localScale(), {0.6f, 0.6f, 0.6f});
  // The rear mark points forward at the last front mark, the front mark back at the rear one.
  expectNear(pointing(rearMark), (previousFront - rearMark->transform().position()).normalized(), 1e-3f);
  EXPECT_GT(pointing(rearMark).z, 0.99f);
  expectNear(pointing(frontMark), (rearMark->transform().position() - frontMark->transform().position()).normalized(),
             1e-3f);
  EXPECT_LT(pointing(frontMark).z, -0.99f);
  // The template keeps the size of the last mark.
  expectNear(obj("SkidMark")->transform().localScale(), {0.6f, 0.6f, 0.6f});
}

TEST_F(BikeSkidTest, NoMarkAtOneKmhOrWithGripOrAnEasedBrakeOrAWheelInTheAir) {
  struct Case {
    const char* what;
    float stiffness, brake, kmh;
    bool airborne;
  };
  const Case cases[] = {
      {"sliding at 1 km/h", 0.2f, 1500, 1, false},
      {"rear grip 0.5", 0.5f, 0, 20, false},
      {"front brake short of full", 1, 1499, 20, false},
      {"both wheels in the air", 0.2f, 1500, 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    if (c.airborne) {
      body().setPosition({0, 5, 0});
      body().setVelocity({});
      step(2);
      ASSERT_FALSE(rear().isGrounded());
    }
    grip(c.stiffness);
    frontBrake(c.brake);
    bike().bikeSpeed = c.kmh;
    step(5);
    EXPECT_TRUE(marks().empty());
    expectNear(skid().lastSkidMarkPos, {0, 0, 0});
  }
}

TEST_F(BikeSkidTest, AMarkFadesEveryFrameAndGoesAfterThreeSecondsWhileTheTemplateStays) {
  grip(0.2f);
  stepAt(5, 2);
  grip(1);
  ASSERT_EQ(marks().size(), 1u);
  game::SkidMarksDestr* mark = marks()[0];
  engine::Ref<engine::Object> laid = &mark->object();
  ASSERT_TRUE(mark->skidMat);
  EXPECT_EQ(mark->skidMat.get(), &mark->object().findChild("Decal")->getComponent<engine::MeshRenderer>()->material());
  const float laidAt = eng().time().gameTime();

  // The fade is per frame: 60 frames take 0.06 of the alpha whatever their length.
  frames(1);
  const float alpha = mark->skidMat->color.a;
  EXPECT_LT(alpha, 0xD0 / 255.0f);
  frames(30, 1.0f / 60);
  frames(30, 1.0f / 30);
  EXPECT_NEAR(mark->skidMat->color.a, alpha - 0.06f, 1e-5f);
  EXPECT_FLOAT_EQ(mark->skidMat->color.r, 0x20 / 255.0f);

  runSeconds(2.9f - (eng().time().gameTime() - laidAt));
  EXPECT_TRUE(laid);
  runSeconds(0.2f);
  EXPECT_FALSE(laid);
  EXPECT_TRUE(marks().empty());

  // The template never ran its own timer: it is still there, switched off, at the last size.
  engine::Object* tpl = obj("SkidMark");
  ASSERT_NE(tpl, nullptr);
  EXPECT_FALSE(tpl->activeSelf());
  EXPECT_FALSE(tpl->getComponent<game::SkidMarksDestr>()->skidMat);
}

}  // namespace
