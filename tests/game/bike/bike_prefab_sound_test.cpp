// The seven bikes' sound and skid marks as shipped: each kind of engine has its own loops, and a
// hard front stop and a rear-brake slide leave marks on the road that go again.

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "engine/audio/audio_source.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "game/bike/bike_audio.h"
#include "game/bike/bike_controller.h"
#include "game/bike/bike_skid.h"
#include "game/bike/control_hub.h"
#include "game/bike/skid_marks_destr.h"
#include "game/game_fixture.h"

namespace {

using Param = std::tuple<const char*, const char*>;  // prefab, kind of engine

class BikePrefabSoundTest : public testing_support::GameFixture, public testing::WithParamInterface<Param> {
 protected:
  void SetUp() override {
    const std::string prefab = std::get<0>(GetParam());
    useShippedPrefabs({prefab, "bike_wheel"});
    loadSceneJson(R"({"objects": [
      {"name": "gameScenario", "components": [{"type": "controlHub"}]},
      {"name": "Ground", "position": [0, -0.5, 0], "scale": [400, 1, 400], "components": [{"type": "BoxCollider"}]},
      {"name": "Esp"},
      {"prefab": ")" +
                  prefab +
                  R"(", "name": "Bike", "position": [0, 0.9, -150], "set": {"BikeController.EspText": "/Esp"}}]})");
    bike = obj("Bike");
    ASSERT_NE(bike, nullptr);
  }
  std::string kind() const { return std::get<1>(GetParam()); }
  game::controlHub& hub() { return *obj("gameScenario")->getComponent<game::controlHub>(); }
  game::BikeController& controller() { return *bike->getComponent<game::BikeController>(); }
  // Rolling straight ahead at `metresPerSecond`.
  void rollAt(float metresPerSecond) {
    bike->getComponent<engine::RigidBody>()->setVelocity(bike->transform().forward() * metresPerSecond);
  }
  std::vector<game::SkidMarksDestr*> marks() { return eng().findAllComponents<game::SkidMarksDestr>(); }
  void step(int n) { frames(n, eng().time().fixedStep()); }

  engine::Object* bike = nullptr;
};

TEST_P(BikePrefabSoundTest, CarriesItsKindsLoopsAndAnInactiveSkidMarkTemplate) {
  auto* audio = bike->getComponent<game::BikeAudio>();
  ASSERT_NE(audio, nullptr);
  ASSERT_TRUE(audio->IdleRPM && audio->highRPM && audio->engineStartSound && audio->gearingSound && audio->skid);
  EXPECT_EQ(audio->IdleRPM->name(), "engine_idle_" + kind() + ".wav");
  EXPECT_EQ(audio->highRPM->name(), "engine_high_" + kind() + ".wav");
  EXPECT_EQ(audio->engineStartSound->name(), "engine_start.wav");
  EXPECT_EQ(audio->gearingSound->name(), "gear_change.wav");
  EXPECT_EQ(audio->skid->name(), "skid.wav");
  // The bike's own source: silent until the start sound has had its second.
  auto* own = bike->getComponent<engine::AudioSource>();
  ASSERT_NE(own, nullptr);
  EXPECT_FALSE(own->playOnCreate);
  EXPECT_TRUE(own->loop);
  EXPECT_EQ(own->clip->name(), audio->IdleRPM->name());

  auto* skid = bike->getComponent<game::BikeSkid>();
  ASSERT_NE(skid, nullptr);
  ASSERT_TRUE(skid->skidMarkDecal);
  engine::Object& tpl = *skid->skidMarkDecal.object();
  EXPECT_TRUE(tpl.isTemplate());
  EXPECT_FALSE(tpl.activeInHierarchy());
  EXPECT_NE(tpl.getComponent<game::SkidMarksDestr>(), nullptr);
  auto* decal = tpl.getComponentInChildren<engine::MeshRenderer>(true);
  ASSERT_NE(decal, nullptr);
  EXPECT_TRUE(decal->transparent);
  EXPECT_TRUE(decal->decal);
  EXPECT_TRUE(decal->texture);

  frames(2);
  for (const auto& line : eng().log().lines()) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
}

TEST_P(BikePrefabSoundTest, AHardFrontStopAndARearSlideLeaveMarksOnTheRoadThatGo) {
  step(60);  // settle on the wheels
  ASSERT_TRUE(marks().empty());

  // Full front brake from 60 km/h: small marks, on the road and not in it.
  rollAt(60 / 3.6f);
  step(1);
  hub().Vertical = -1;
  step(25);
  hub().Vertical = 0;
  const auto front = marks();
  ASSERT_GT(front.size(), 5u);
  for (game::SkidMarksDestr* m : front) {
    EXPECT_NEAR(m->transform().position().y, 0.02f, 0.01f);
    EXPECT_FLOAT_EQ(m->transform().localScale().x, 0.6f);
  }
  EXPECT_TRUE(bike->getComponent<game::BikeAudio>()->isSkidingFront || controller().bikeSpeed <= 1);

  // Three seconds later every one of them is gone.
  step(160);
  EXPECT_TRUE(marks().empty());

  // Holding the rear brake: once the grip has fallen below half, full-size marks.
  rollAt(60 / 3.6f);
  step(1);
  hub().rearBrakeOn = true;
  step(40);
  hub().rearBrakeOn = false;
  size_t full = 0;
  for (game::SkidMarksDestr* m : marks())
    if (m->transform().localScale().x == 1) ++full;
  EXPECT_GT(full, 5u);
}

INSTANTIATE_TEST_SUITE_P(SevenBikes, BikePrefabSoundTest,
                         testing::Values(Param{"bike_dirt", "single"}, Param{"bike_supermoto", "single"},
                                         Param{"bike_cruiser", "twin"}, Param{"bike_cafe", "twin"},
                                         Param{"bike_tourer", "twin"}, Param{"bike_naked", "four"},
                                         Param{"bike_sport", "four"}),
                         [](const testing::TestParamInfo<Param>& info) {
                           return std::string(std::get<0>(info.param));
                         });

}  // namespace
