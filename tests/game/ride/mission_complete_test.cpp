// Distance and jump records: the distance threshold and the stretch it adds, the jump from
// take-off to landing with its record, overlapping street volumes, and the rider models.

#include "game/ride/mission_complete.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ride/ride_fixture.h"

namespace {

using engine::Vec3;
using testing_support::RideFixture;

class MissionCompleteTest : public RideFixture {
 protected:
  engine::ProgressStore& store() { return eng().store(); }
};

TEST_F(MissionCompleteTest, DistanceGrowsOnlyAboveOneMetrePerSecondByTheWholeStretchSinceTheLastUpdate) {
  store().setFloat("DistanceCovered", 3.5f);
  store().setFloat("height", 2.25f);
  loadRide();
  step();
  // The stored records show from the start, before the bike has moved or jumped.
  EXPECT_EQ(text("Hud/Distance"), "Distance: 3.50 Km");
  EXPECT_EQ(text("Hud/Total"), "Total Distance: 3.50 Km");
  EXPECT_EQ(text("Hud/Best"), "Best Jump : 2.25 m");

  const Vec3 start = mission().lastposition;
  body().setVelocity({0, 0, 1});
  step(50);  // a metre at exactly 1 m/s
  EXPECT_GT(bikeAt().z, start.z + 0.9f);
  EXPECT_FLOAT_EQ(mission().distanceTraveled, 3.5f);
  EXPECT_EQ(mission().lastposition, start);
  EXPECT_EQ(text("Hud/Distance"), "Distance: 3.50 Km");

  // 250 m from the last update, then a step just above 1 m/s: the whole stretch counts.
  moveBike(start + Vec3{0, 0, 250});
  body().setVelocity({0, 0, 1.01f});
  step();
  EXPECT_FLOAT_EQ(mission().distanceTraveled, 3.75f);
  EXPECT_EQ(mission().lastposition, start + Vec3(0, 0, 250));
  EXPECT_EQ(text("Hud/Distance"), "Distance: 3.75 Km");
  EXPECT_EQ(text("Hud/Total"), "Total Distance: 3.75 Km");

  // Leaving the ride stores the total for the next one.
  writeSceneFile("Menu", R"({"objects": []})");
  ASSERT_TRUE(eng().loadSceneNow("Menu"));
  EXPECT_FLOAT_EQ(store().getFloat("DistanceCovered"), 3.75f);
}

TEST_F(MissionCompleteTest, AJumpRunsFromTakeOffAndOnlyAValueAboveTheBestIsARecord) {
  store().setFloat("height", 1);
  loadRide();
  step(2);  // the first stay in the street volume: measure off, landing taken
  EXPECT_TRUE(mission().stay);
  EXPECT_FALSE(mission().check);
  EXPECT_FALSE(shown("Hud/Jump"));
  EXPECT_FALSE(shown("Hud/Record"));
  stepSeconds(2.1f);  // past the hide that this first landing set off

  moveBike({100, 0.5f, 0});  // off the street
  step();
  EXPECT_FALSE(mission().stay);
  EXPECT_TRUE(mission().check);
  EXPECT_EQ(logCount("Eexitttttttttttttttttttttttttt"), 1u);
  EXPECT_EQ(mission().positions, Vec3(100, 0.5f, 0)) << "the take-off point";

  // 500 m from the take-off point: each step adds 0.5.
  moveBike({100, 0.5f, 500});
  struct Step {
    float value;
    const char *jump, *best;
    bool record;
    float stored;
  };
  const Step steps[] = {
      {0.5f, "Jump : 0.50 m", "Best Jump : 1.00 m", false, 1},
      {1.0f, "Jump : 1.00 m", "Best Jump : 1.00 m", false, 1},  // equal to the best
      {1.5f, "Jump : 1.50 m", "Best Jump : 1.50 m", true, 1.5f},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.jump);
    step();
    EXPECT_FLOAT_EQ(mission().jumpTraveled, s.value);
    EXPECT_TRUE(shown("Hud/Jump"));
    EXPECT_EQ(text("Hud/Jump/Text"), s.jump);
    EXPECT_EQ(text("Hud/Best"), s.best);
    EXPECT_EQ(shown("Hud/Record"), s.record);
    EXPECT_FLOAT_EQ(store().getFloat("height"), s.stored);
  }
  EXPECT_EQ(text("Hud/Record/Text"), " New Record : 1.50 m");
  EXPECT_EQ(logCount("heighttttttttttt1"), 2u);
  EXPECT_EQ(logCount("heighttttttttttt1.5"), 1u);
  const double firstRecord = eng().time().gameTimeExact();

  // Back on the street: entered in one step, landed by the stay of the next. Both steps still
  // measured, 100 m from the take-off point.
  moveBike({0, 0.5f, 0});
  step(2);
  EXPECT_TRUE(mission().stay);
  EXPECT_FALSE(mission().check);
  EXPECT_EQ(mission().jumpTraveled, 0);
  EXPECT_EQ(text("Hud/Jump/Text"), "Jump : 1.70 m") << "the landing leaves the last value shown";
  EXPECT_EQ(text("Hud/Best"), "Best Jump : 1.70 m");
  step(20);
  EXPECT_EQ(logCount("heighttttttttttt1.7"), 1u) << "no jump steps after the landing";

  // The jump display goes 2 s after the landing; the record display 4 s after the first record.
  stepSeconds(1.5f);
  EXPECT_TRUE(shown("Hud/Jump"));
  stepSeconds(0.2f);
  EXPECT_FALSE(shown("Hud/Jump"));
  stepSeconds(static_cast<float>(firstRecord + 3.9 - eng().time().gameTimeExact()));
  EXPECT_TRUE(shown("Hud/Record"));
  stepSeconds(0.2f);
  EXPECT_FALSE(shown("Hud/Record"));
}

TEST_F(MissionCompleteTest, LeavingOneOfTwoOverlappingStreetVolumesIsATakeOffAndTheOtherLands) {
  loadRide(R"(, {"name": "Crossing", "tag": "Street", "position": [15, 0, 0],
                 "components": [{"type": "BoxCollider", "isTrigger": true, "size": [20, 4, 20]}]})");
  step(2);
  moveBike({8, 0.5f, 0});  // inside both
  step(3);
  EXPECT_FALSE(logged("Eexitttttttttttttttttttttttttt"));
  mission().jumpTraveled = 0.4f;  // left over, so that the landing's reset shows
  moveBike({20, 0.5f, 0});        // out of the first, still in the second
  step(2);
  EXPECT_EQ(logCount("Eexitttttttttttttttttttttttttt"), 1u);
  EXPECT_TRUE(mission().stay);
  EXPECT_FALSE(mission().check);
  EXPECT_EQ(mission().jumpTraveled, 0);
  step(20);
  EXPECT_TRUE(mission().stay) << "the second volume keeps the bike on the street";
}

TEST_F(MissionCompleteTest, TheStoredRiderNumberShowsOneOfTheFourRiders) {
  struct Case {
    int characterNo;  // 0: nothing stored
    std::vector<bool> shown;
  };
  const Case cases[] = {
      {0, {true, false, true, false}},  {1, {true, false, false, false}}, {2, {false, true, false, false}},
      {4, {false, false, false, true}}, {5, {true, false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("CharacterNo " + std::to_string(c.characterNo));
    if (c.characterNo) store().setInt("CharacterNo", c.characterNo);
    loadRide(R"(, {"name": "Riders", "children": [{"name": "R1"}, {"name": "R2", "active": false}, {"name": "R3"},
                   {"name": "R4", "active": false}]})",
             R"(, "character1": "Riders/R1", "character2": "Riders/R2", "character3": "Riders/R3",
                 "character4": "Riders/R4")");
    std::vector<bool> seen;
    for (int i = 1; i <= 4; ++i) seen.push_back(shown("Riders/R" + std::to_string(i)));
    EXPECT_EQ(seen, c.shown);
    EXPECT_EQ(mission().characterSelect, c.characterNo);
  }
}

}  // namespace
