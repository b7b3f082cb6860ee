// The age gate: the age arithmetic, the pickers and their colours, the modal panel and the
// confirmation's ad calls and timing.

#include "game/ads/drop_down_script.h"

#include <gtest/gtest.h>

#include "ads_fixture.h"
#include "engine/core/progress_store.h"

namespace {

using game::DropDownScript;
using sdk::ads::ConsentRegion;
using testing_support::AdsFixture;

// The gate over a menu whose one button covers the whole screen and switches "Switched" off.
const char* kMenu = R"({"objects": [
  {"name": "Switched", "components": [{"type": "ObjectSwitch"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Ride", "components": [
      {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "/Switched", "component": "ObjectSwitch", "method": "Toggle"}]}]}]},
  {"prefab": "age_gate"}]})";

// Most checks go through the gate's public pickers and panel. The date comes from the engine's
// device, so the ages do not depend on the day the tests run.
class DropDownScriptTest : public AdsFixture {
 protected:
  // Looked up on each call, because loading the menu again creates a new gate and a kept reference
  // would still mean the old one.
  DropDownScript& gate() { return *obj("AgeGate")->getComponent<DropDownScript>(); }
  engine::Color caption(engine::Dropdown& d) { return d.captionText()->color; }
  // Takes option indices, not calendar values. Index 0 is "Select"; months and days match their
  // index, and a year is 1949 plus its index, so 41 gives 1990.
  void pick(int month, int day, int year) {
    gate().month->setValue(month);
    gate().day->setValue(day);
    gate().year->setValue(year);
  }
};

// Someone born on 29 February has the birthday on 1 March in a common year: 18 on 28 February 2019
// and 19 a day later. A birth date later in the current year gives 0 - 1 = -1, which is stored as
// it is.
TEST_F(DropDownScriptTest, StoredAgeFollowsTheTableIncludingLeapDaysAndABirthDateInTheFuture) {
  const struct {
    const char* dob;
    engine::Date today;
    int age;
  } cases[] = {
      {"Jan/1/2000", {2024, 1, 1}, 24},  {"Jan/1/2000", {2023, 12, 31}, 23}, {"Feb/29/2000", {2019, 2, 28}, 18},
      {"Feb/29/2000", {2019, 3, 1}, 19}, {"Mar/7/1990", {2024, 3, 6}, 33},   {"Mar/7/1990", {2024, 3, 7}, 34},
      {"Jun/1/2024", {2024, 3, 1}, -1},  {"Dec/31/2019", {2020, 1, 1}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dob) + " on " + std::to_string(c.today.year) + "-" + std::to_string(c.today.month) +
                 "-" + std::to_string(c.today.day));
    // Cleared before each row so that the check for 1 below proves that this call set it. SavedAge
    // needs no reset, as neighbouring rows expect different ages and a stale value would fail.
    eng().store().setInt("AgedSaved", 0);
    eng().device().setDate(c.today);
    DropDownScript::Main(eng(), c.dob);
    EXPECT_EQ(eng().store().getInt("SavedAge", 99), c.age);
    EXPECT_EQ(eng().store().getInt("AgedSaved"), 1);
    EXPECT_TRUE(logged("Age Checkkk" + std::to_string(c.age)));
  }
}

TEST_F(DropDownScriptTest, ATextThatNamesNoDateStoresNothing) {
  // In turn: a day that does not exist, a month and a day left at "Select", a missing year, and a
  // month name in the wrong case.
  for (const char* dob : {"Feb/30/2000", "Select/7/1990", "Mar/Select/1990", "Mar/7", "mar/7/1990"}) {
    DropDownScript::Main(eng(), dob);
    EXPECT_FALSE(eng().store().find("SavedAge")) << dob;
  }
  EXPECT_FALSE(eng().store().find("AgedSaved"));
}

TEST_F(DropDownScriptTest, ConfirmShowsOnlyForARealDateAndCaptionsTakeTheChoiceColours) {
  loadSceneJson(kMenu, "Menu");
  frames(1);
  EXPECT_TRUE(gate().ageVarification_Pnl->activeSelf());
  EXPECT_FALSE(gate().selectButton->activeSelf());
  ASSERT_EQ(gate().year->options.size(), 71u);
  EXPECT_EQ(gate().year->options[41], "1990");
  const engine::Color sceneColour = caption(*gate().day);
  EXPECT_NE(sceneColour, DropDownScript::kSelectColor) << "untouched captions keep the scene's colour";
  EXPECT_EQ(gate().day->captionText()->text, "Select");

  const auto G = DropDownScript::kChosenColor;
  const auto R = DropDownScript::kSelectColor;
  // A day is faulted when it cannot exist in the chosen month and year: 30 February, 31 April, or
  // 29 February in 2001, though not in 2000. With no year chosen, 29 February is still possible,
  // so the day keeps the chosen colour and the missing year alone holds back the confirm button.
  const struct {
    int month, day, year;  // option indices; year 41 is 1990, 51 is 2000, 52 is 2001
    bool confirm;
    engine::Color m, d, y;
  } cases[] = {
      {3, 7, 0, false, G, G, R},   {3, 7, 41, true, G, G, G},   {2, 30, 51, false, G, R, G},
      {4, 31, 41, false, G, R, G}, {2, 29, 52, false, G, R, G}, {2, 29, 51, true, G, G, G},
      {2, 29, 0, false, G, G, R},  {0, 5, 41, false, R, G, G},  {1, 31, 41, true, G, G, G},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.day) + "/" + std::to_string(c.year));
    pick(c.month, c.day, c.year);
    EXPECT_EQ(gate().selectButton->activeSelf(), c.confirm);
    EXPECT_EQ(caption(*gate().month), c.m);
    EXPECT_EQ(caption(*gate().day), c.d);
    EXPECT_EQ(caption(*gate().year), c.y);
  }
}

TEST_F(DropDownScriptTest, WhileTheGateShowsTheMenuBelowCannotBePressedAndAfterAnAnswerItNeverShows) {
  loadSceneJson(kMenu, "Menu");
  frames(1);
  clickOn(*obj("Canvas/Ride"));
  EXPECT_TRUE(obj("Switched")->activeSelf());

  // Stands for an answer given earlier: with this flag stored, the newly loaded gate keeps its
  // panel hidden.
  eng().store().setInt("AgedSaved", 1);
  loadSceneJson(kMenu, "Menu");
  frames(1);
  EXPECT_FALSE(gate().ageVarification_Pnl->activeSelf());
  clickOn(*obj("Canvas/Ride"));
  EXPECT_FALSE(obj("Switched")->activeSelf());
  // Nine seconds go past the eight after which a confirmation would reload the menu, so a sequence
  // started by the hidden gate would have shown itself by now.
  runSeconds(9);
  EXPECT_FALSE(logged("Req Sent Press Okkkkkkkkkkkkkk"));
}

TEST_F(DropDownScriptTest, ConfirmingStoresTheAgeThenShowsAReadyInterstitialAfterSixSecondsAndReloadsTheMenuAtEight) {
  // The fixture's constructor removed the fakes, so they are put back here. The fake's counter
  // makes it possible to time the showing without a real ad.
  services.install(eng());  // the fake ad service, with an interstitial ready
  services.ads.ready = true;
  loadSceneJson(kMenu, "Menu");
  int menuLoads = 0;
  // Subscribed after the first load, so menuLoads counts reloads alone.
  eng().onSceneLoaded([&](engine::Scene& s) { menuLoads += s.name() == "Menu"; });
  // The picked birthday, 7 March 1990, falls on this very day, so the age is already 34 and not
  // 33.
  eng().device().setDate(engine::Date{2024, 3, 7});
  frames(1);
  pick(3, 7, 41);
  clickOn(*gate().selectButton);
  EXPECT_EQ(gate().dateOfBirth, "Mar/7/1990");
  EXPECT_FALSE(gate().ageVarification_Pnl->activeSelf());
  EXPECT_EQ(eng().store().getInt("SavedAge"), 34);
  EXPECT_TRUE(logged("Check Age Indexxxxxxxxx34"));
  EXPECT_TRUE(logged("Req Sent Press Okkkkkkkkkkkkkk"));

  // The waits add up to 5.9, 6.1, 7.8 and 8.1 s, which puts one check on either side of the
  // showing at six seconds and of the reload at eight.
  runSeconds(5.9f);
  EXPECT_EQ(services.ads.shows, 0);
  runSeconds(0.2f);
  EXPECT_EQ(services.ads.shows, 1);
  EXPECT_TRUE(logged("Press Ok Ad Showwwwwwwwwwwwwwwww"));
  runSeconds(1.7f);
  EXPECT_EQ(menuLoads, 0);
  runSeconds(0.3f);
  EXPECT_EQ(menuLoads, 1);
  EXPECT_FALSE(gate().ageVarification_Pnl->activeSelf()) << "the reloaded menu keeps the gate hidden";
}

TEST_F(DropDownScriptTest, ConfirmingStartsTheSdkWhateverTheConsentButTheInterstitialStillWaitsForIt) {
  installNetwork(testing_support::adSettings(ConsentRegion::Required));
  loadSceneJson(R"({"objects": [{"prefab": "ad_service"}, {"prefab": "age_gate"}]})", "Menu");
  ASSERT_TRUE(runUntil([&] { return network().isConsentFormOpen(); }, 3));
  pick(3, 7, 41);
  // Called directly, since the open consent form would take a mouse press. No frame runs before
  // the checks, so the start and the banner request must come from within this call, and the start
  // before the line that reports the press.
  gate().SelectButton();
  EXPECT_EQ(logCount(kInitOnce), 1u);
  EXPECT_TRUE(logged(kBannerRequest));
  EXPECT_FALSE(logged(kInterRequest));
  EXPECT_LT(logIndex(kInitOnce), logIndex("Req Sent Press Okkkkkkkkkkkkkk"));
}

}  // namespace
