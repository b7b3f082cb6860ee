// The fuel timer: the bar, the empty event on step 6001 of a 120 s tank, the frozen and muted
// ride, the ad panel on real time with a refill inside its first 2 s, and the disarmed timer.

#include "game/ride/timer_reduce.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/widgets.h"
#include "game/game_fixture.h"

namespace {

using testing_support::GameFixture;

// AdPanel is active in this scene, so finding it hidden after the first step shows that the timer
// hid it. OutOfFuel starts inactive and has to be shown by the timer.
std::string fuelScene(float timeLeft) {
  return R"({"objects": [
    {"name": "Fuel", "components": [{"type": "TimerReduce", "timeLeft": )" +
         std::to_string(timeLeft) + R"(, "countdownText": "Bar", "menu": "OutOfFuel",
       "AdPanel": "AdPanel", "Fuelup": "AdPanel/Fuelup"}]},
    {"name": "Bar", "components": [{"type": "Image", "fillMethod": 1}]},
    {"name": "OutOfFuel", "active": false},
    {"name": "AdPanel", "children": [{"name": "Fuelup", "components": [{"type": "Image", "fillMethod": 1}]}]}]})";
}

class TimerReduceTest : public GameFixture {
 protected:
  void load(float timeLeft) { loadSceneJson(fuelScene(timeLeft), "GamePlay"); }
  void step(int n = 1) { frames(n, eng().time().fixedStep()); }
  // Real time: frames of a fixed step, whatever the time scale.
  void realSeconds(float s) { frames(static_cast<int>(s / eng().time().fixedStep() + 0.5f), eng().time().fixedStep()); }
  game::TimerReduce& timer() { return *obj("Fuel")->getComponent<game::TimerReduce>(); }
  float bar() { return obj("Bar")->getComponent<engine::Image>()->fillAmount(); }
  float fuelup() { return obj("AdPanel/Fuelup")->getComponent<engine::Image>()->fillAmount(); }
  bool shown(const char* path) { return obj(path)->activeSelf(); }
  // Both values have to be exactly zero, so a ride that is only slowed or only muted does not
  // count. The negated check is weaker: it passes as soon as one of the two is back.
  bool frozenAndMuted() { return eng().time().timeScale() == 0 && eng().listenerVolume() == 0; }
};

TEST_F(TimerReduceTest, AFullTankRunsEmptyOnStep6001AndFreezesAndMutesTheRide) {
  load(120);
  EXPECT_EQ(services.ads.requests, 1) << "no interstitial ready on creation";
  step();
  EXPECT_EQ(bar(), 1.0f);
  EXPECT_FALSE(shown("AdPanel"));
  step();
  // A step draws the bar before it takes off its own 0.02 s: step 1 shows 120 / 120, step 2 shows
  // 119.98 / 120.
  EXPECT_FLOAT_EQ(bar(), (120 - 0.02f) / 120);
  step(5998);
  EXPECT_EQ(eng().time().physicsStepCount(), 6000u);
  EXPECT_FALSE(shown("OutOfFuel"));
  EXPECT_GT(timer().timeLeft, 0);
  EXPECT_FALSE(frozenAndMuted());
  // 120 / 0.02 is 6000 steps, but rounding over so many float subtractions leaves a trace above
  // zero, so it takes one step more to reach the empty event.
  step();
  EXPECT_LE(timer().timeLeft, 0);
  EXPECT_TRUE(shown("OutOfFuel"));
  EXPECT_TRUE(frozenAndMuted());
  EXPECT_FALSE(timer().FirstTime);
  EXPECT_FALSE(shown("AdPanel")) << "no interstitial ready, no ad panel";

  const float left = timer().timeLeft;
  realSeconds(5);
  EXPECT_EQ(eng().time().physicsStepCount(), 6001u);
  EXPECT_EQ(timer().timeLeft, left);
  EXPECT_FALSE(logged("Admob*****************"));
}

TEST_F(TimerReduceTest, ATankAboveFullKeepsTheBarFull) {
  load(121);
  // 50 steps take off about 1 s and end just above 120. Step 51 still draws that value as full, so
  // the bar is first seen to drop on step 52.
  step(50);
  EXPECT_EQ(bar(), 1.0f);
  EXPECT_GT(timer().timeLeft, 120);
  step(2);
  EXPECT_LT(bar(), 1.0f);
}

TEST_F(TimerReduceTest, ARefillWithinTwoSecondsResumesAtOnceAndTheAdStillPlaysTwoRealSecondsAfterTheEmptyTank) {
  load(0.05f);
  // Set after the load, so the timer still found no interstitial on creation and made its one
  // request.
  services.ads.ready = true;
  // The third step empties the tank: 0.05, 0.03, 0.01, -0.01.
  step(3);
  ASSERT_TRUE(frozenAndMuted());
  EXPECT_TRUE(shown("AdPanel"));
  EXPECT_EQ(fuelup(), 1);

  realSeconds(1);
  timer().Refill();
  EXPECT_EQ(eng().time().timeScale(), 1);
  EXPECT_EQ(eng().listenerVolume(), 1);
  EXPECT_TRUE(logged("Ad Loadddddddddddddddddddddd"));
  EXPECT_EQ(services.ads.requests, 1) << "only the one on creation: an interstitial is still ready";
  EXPECT_TRUE(timer().FirstTime);
  EXPECT_EQ(timer().timeLeft, 120);
  EXPECT_FALSE(shown("OutOfFuel"));
  EXPECT_EQ(fuelup(), 0);
  EXPECT_EQ(services.houseAds.resets, 1);
  EXPECT_TRUE(shown("AdPanel"));

  // Counted from the empty tank, the checks fall at 1.9 s (no ad yet), 2.1 s (ad shown, panel
  // still up) and 3.0 s (panel gone). The refill at 1 s neither cancels nor restarts that wait.
  realSeconds(0.9f);
  EXPECT_EQ(services.ads.shows, 0);
  realSeconds(0.2f);
  EXPECT_EQ(services.ads.shows, 1);
  EXPECT_EQ(logCount("Admob*****************"), 1u);
  EXPECT_TRUE(shown("AdPanel"));
  realSeconds(0.9f);
  EXPECT_FALSE(shown("AdPanel"));
  EXPECT_FALSE(frozenAndMuted());
  EXPECT_LT(timer().timeLeft, 120) << "the ride runs on";
}

TEST_F(TimerReduceTest, AfterTheEmptyTankOnlyRefillArmsTheTimerAgain) {
  load(0.05f);
  step(3);
  ASSERT_TRUE(frozenAndMuted());
  // Something else lets time run again (the ride menu's resume).
  eng().time().setTimeScale(1);
  eng().setListenerVolume(1);
  // 100 steps take about 2 s off the -0.01 left, so the count goes on below zero to about -2.01
  // while the empty event does not fire a second time.
  step(100);
  EXPECT_LT(timer().timeLeft, -1.9f);
  EXPECT_EQ(bar(), 0);
  EXPECT_FALSE(frozenAndMuted());
  EXPECT_FALSE(timer().FirstTime);

  services.ads.ready = false;
  timer().Refill();
  EXPECT_EQ(services.ads.requests, 2) << "one on creation, one on refill";
  step();
  EXPECT_EQ(bar(), 1.0f);
  // With the single step above this makes 6001 steps since the refill, the same count as for a new
  // tank.
  step(6000);
  EXPECT_TRUE(frozenAndMuted()) << "armed again: a full tank later";
}

}  // namespace
