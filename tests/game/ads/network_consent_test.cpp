// The main menu's privacy-options button over the ad network's consent module.

#include "game/ads/network_consent.h"

#include <gtest/gtest.h>

#include "ads_fixture.h"

namespace {

using sdk::ads::ConsentRegion;
using testing_support::adSettings;
using testing_support::AdsFixture;

// Drives the consent module the way a menu button would: read whether privacy options are
// required, ask for the form, take the answer through a callback. The status stays Unknown until
// the consent information has been updated, so a form asked for earlier comes back with an error.
// After the update the configured region decides between Required and NotRequired, and a click on
// Accept ends in a stored choice and a callback without an error.
class NetworkConsentTest : public AdsFixture {};

TEST_F(NetworkConsentTest, PrivacyOptionsFollowTheRegionAndTheFormRecordsTheAnswer) {
  installNetwork(adSettings(ConsentRegion::Required));
  loadSceneJson(R"({"objects": []})");
  game::ConsentModule* consent = game::consentModule(eng());
  ASSERT_NE(consent, nullptr);
  EXPECT_EQ(consent->privacyOptionsRequirementStatus(), game::ConsentModule::PrivacyOptions::Unknown);

  std::vector<std::optional<std::string>> answers;
  auto record = [&](std::optional<std::string> error) { answers.push_back(std::move(error)); };
  consent->showPrivacyOptionsForm(record);
  // The answer is counted after a frame, so it may arrive during the call or in the frame that
  // follows.
  frames(1);
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_TRUE(answers[0]) << "no form before the status is known";
  EXPECT_NE(answers[0]->find("not available"), std::string::npos) << *answers[0];

  network().consentInformation().update({}, [] {}, {});
  runSeconds(1);
  EXPECT_EQ(consent->privacyOptionsRequirementStatus(), game::ConsentModule::PrivacyOptions::Required);
  consent->showPrivacyOptionsForm(record);
  ASSERT_TRUE(runUntil([&] { return network().isPrivacyOptionsFormOpen(); }, 2));
  auto* overlayRoot = ads().overlay().root();
  EXPECT_EQ(overlayRoot->findChild("Form/Box/Decline/Label")->getComponent<engine::Text>()->text,
            "\u2713 Withdraw consent")
      << "the player's current answer is marked";
  clickOn(*overlayRoot->findChild("Form/Box/Accept"));
  frames(1);
  ASSERT_EQ(answers.size(), 2u);
  // An empty optional means success; the first answer carried an error text.
  EXPECT_FALSE(answers[1]);
  EXPECT_EQ(network().consentInformation().choice(), sdk::ads::ConsentChoice::Accepted);
}

TEST_F(NetworkConsentTest, WithoutAConsentRegionNoPrivacyOptionsAreOffered) {
  installNetwork(adSettings(ConsentRegion::NotRequired));
  network().consentInformation().update({}, [] {}, {});
  runSeconds(1);
  EXPECT_EQ(game::consentModule(eng())->privacyOptionsRequirementStatus(),
            game::ConsentModule::PrivacyOptions::NotRequired);
}

}  // namespace
