/*
 * Tests the path of a player's consent: an update settles whether it is required, a form asks for
 * it, and the answer is saved to disk and read by the next network. Time is moved by hand, with a
 * latency of 0.5 seconds for updates and forms. An answer changes the status at once, while the
 * callback waits for the next update(). The presenter keeps the answer function it was given, so a
 * test can answer now, late or after the form has ended. Building a second network on the same
 * file plays the part of a restarted app.
 */
#include "sdk/ads/consent_information.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/ads/ad_network.h"
#include "sdk/ads/interstitial_ad.h"

namespace sdk::ads {
namespace {

namespace fs = std::filesystem;

// Keeps what the network asked to show, with the answer functions, as the app's UI would.
class RecordingPresenter : public FormPresenter {
 public:
  void showConsentForm(const ConsentFormView& form, std::function<void(bool)> answer) override {
    shown.push_back("consent");
    consentForm = form;
    // The parameter hides the member of the same name, so this-> is needed. A later form replaces
    // the function kept here.
    this->answer = std::move(answer);
  }
  void showPrivacyOptionsForm(const PrivacyOptionsFormView& form, std::function<void(bool)> answer) override {
    shown.push_back("privacy");
    privacyForm = form;
    this->answer = std::move(answer);
  }
  void showInterstitial(std::shared_ptr<const InterstitialView>, InterstitialControls) override {
    shown.push_back("interstitial");
  }
  void dismiss(Presentation what) override { dismissed.push_back(what); }

  std::vector<std::string> shown;
  std::vector<Presentation> dismissed;
  ConsentFormView consentForm;
  PrivacyOptionsFormView privacyForm;
  std::function<void(bool)> answer;
};

// Counts calls as well as keeping the error, since an unset error looks the same whether the
// callback reported success or has not run yet. callback() captures this, so the object must stay
// in place while the network may still call it.
struct FormResult {
  int calls = 0;
  std::optional<FormError> error;
  ConsentInformation::FormCallback callback() {
    return [this](const std::optional<FormError>& e) {
      ++calls;
      error = e;
    };
  }
};

class ConsentInformationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "consent_information_test-XXXXXX").string();
    // mkdtemp() writes the unique name over the X's in tmpl, so dir_ is set from it afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    // The consent directory is left uncreated; saving an answer has to create it.
    file_ = dir_ / "consent" / "consent.json";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Builds a network on the shared file, so calling it again shows what a restart would find.
  // updateError_ is copied into the settings here and must be set beforehand. Messages about the
  // file end up in reported_.
  std::unique_ptr<AdNetwork> makeNetwork(ConsentRegion region = ConsentRegion::Required) {
    AdNetworkSettings s;
    s.consentRegion = region;
    s.latencySeconds = 0.5;
    s.consentUpdateError = updateError_;
    auto network = std::make_unique<AdNetwork>(s, file_, [this](const std::string& m) { reported_.push_back(m); });
    network->setRaiseEventsOnMainThread(true);
    return network;
  }

  // Runs an update to completion: the network's latency plus the frame that delivers.
  static void settle(AdNetwork& network) {
    network.update(0.5);
    network.update(0);
  }

  static void updateConsent(AdNetwork& network, ConsentRequestParameters params = {}) {
    network.consentInformation().update(
        params, [] {}, [](const FormError&) {});
    settle(network);
  }

  fs::path dir_;
  fs::path file_;
  std::optional<std::string> updateError_;
  std::vector<std::string> reported_;
};

TEST_F(ConsentInformationTest, FirstRunGoesFromUnknownToRequiredToObtainedAndIsRemembered) {
  auto network = makeNetwork();
  RecordingPresenter presenter;
  network->setFormPresenter(&presenter);
  ConsentInformation& consent = network->consentInformation();
  EXPECT_EQ(consent.consentStatus(), ConsentStatus::Unknown);
  EXPECT_EQ(consent.privacyOptionsRequirementStatus(), PrivacyOptionsRequirementStatus::Unknown);
  EXPECT_FALSE(consent.canRequestAds());

  bool updated = false;
  consent.update(
      {}, [&] { updated = true; }, [](const FormError&) { FAIL() << "update failed"; });
  // 0.4 seconds is short of the 0.5 second latency, so nothing may have changed yet; the 0.1 that
  // follows completes the update.
  network->update(0.4);
  EXPECT_FALSE(updated);
  EXPECT_EQ(consent.consentStatus(), ConsentStatus::Unknown);
  network->update(0.1);
  EXPECT_TRUE(updated);
  EXPECT_EQ(consent.consentStatus(), ConsentStatus::Required);
  EXPECT_EQ(consent.privacyOptionsRequirementStatus(), PrivacyOptionsRequirementStatus::Required);
  EXPECT_FALSE(consent.canRequestAds());

  FormResult result;
  consent.loadAndShowConsentFormIfRequired(result.callback());
  network->update(0.5);
  ASSERT_TRUE(network->isConsentFormOpen());
  ASSERT_EQ(presenter.shown, std::vector<std::string>{"consent"});
  EXPECT_FALSE(presenter.consentForm.title.empty());
  EXPECT_FALSE(presenter.consentForm.acceptLabel.empty());
  EXPECT_FALSE(presenter.consentForm.declineLabel.empty());
  network->update(30);
  EXPECT_EQ(result.calls, 0) << "the form waits for the player";

  // Answering closes the form, dismisses it at the presenter and sets the status before returning.
  // The callback alone is queued, which is why calls stays 0 until update(0).
  presenter.answer(true);
  EXPECT_FALSE(network->isConsentFormOpen());
  EXPECT_EQ(presenter.dismissed, std::vector<Presentation>{Presentation::ConsentForm});
  EXPECT_EQ(consent.consentStatus(), ConsentStatus::Obtained);
  EXPECT_EQ(consent.choice(), ConsentChoice::Accepted);
  EXPECT_TRUE(consent.canRequestAds());
  EXPECT_EQ(result.calls, 0);
  network->update(0);
  EXPECT_EQ(result.calls, 1);
  EXPECT_FALSE(result.error);

  // Destroying the first network leaves the file as the link between the two. The next one knows
  // the saved answer before any update has run.
  network.reset();
  auto next = makeNetwork();
  EXPECT_EQ(next->consentInformation().consentStatus(), ConsentStatus::Obtained);
  EXPECT_EQ(next->consentInformation().privacyOptionsRequirementStatus(), PrivacyOptionsRequirementStatus::Required);
  EXPECT_TRUE(next->consentInformation().canRequestAds());
  // An update must not turn a remembered answer back into Required. Asking for the form then ends
  // without showing one and without an error.
  updateConsent(*next);
  EXPECT_EQ(next->consentInformation().consentStatus(), ConsentStatus::Obtained);
  FormResult again;
  next->consentInformation().loadAndShowConsentFormIfRequired(again.callback());
  settle(*next);
  EXPECT_FALSE(next->isConsentFormOpen());
  EXPECT_EQ(again.calls, 1);
  EXPECT_FALSE(again.error);
  EXPECT_TRUE(reported_.empty());
}

TEST_F(ConsentInformationTest, DecliningIsAnAnswerThatAllowsOnlyLimitedAds) {
  for (const bool accept : {true, false}) {
    // Both rounds need an unanswered start; otherwise the second would read the first one's answer
    // back from the file.
    fs::remove_all(dir_ / "consent");
    auto network = makeNetwork();
    updateConsent(*network);
    network->consentInformation().loadAndShowConsentFormIfRequired({});
    network->update(0.5);
    ASSERT_TRUE(network->answerConsentForm(accept));
    EXPECT_EQ(network->consentInformation().consentStatus(), ConsentStatus::Obtained);
    EXPECT_TRUE(network->consentInformation().canRequestAds());
    EXPECT_EQ(network->consentInformation().choice(), accept ? ConsentChoice::Accepted : ConsentChoice::Declined);

    std::shared_ptr<InterstitialAd> ad;
    InterstitialAd::load(*network, std::string(kTestInterstitialUnitId), {}, [&](auto a, auto) { ad = a; });
    settle(*network);
    ASSERT_TRUE(ad);
    // Declining still lets ads be requested. The difference shows in the ad, which is personalised
    // just when the player accepted.
    EXPECT_EQ(ad->responseInfo().personalized, accept);
  }
}

TEST_F(ConsentInformationTest, TheRegionDecidesTheStatusUnlessADebugRegionIsSet) {
  const struct {
    ConsentRegion region;
    std::optional<ConsentRegion> debugRegion;
    ConsentStatus status;
    PrivacyOptionsRequirementStatus privacy;
  } cases[] = {
      {ConsentRegion::Required, std::nullopt, ConsentStatus::Required, PrivacyOptionsRequirementStatus::Required},
      {ConsentRegion::NotRequired, std::nullopt, ConsentStatus::NotRequired,
       PrivacyOptionsRequirementStatus::NotRequired},
      {ConsentRegion::Required, ConsentRegion::NotRequired, ConsentStatus::NotRequired,
       PrivacyOptionsRequirementStatus::NotRequired},
      {ConsentRegion::NotRequired, ConsentRegion::Required, ConsentStatus::Required,
       PrivacyOptionsRequirementStatus::Required},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir_ / "consent");
    auto network = makeNetwork(c.region);
    ConsentRequestParameters params;
    if (c.debugRegion) params.debugSettings = ConsentDebugSettings{c.debugRegion, {}};
    updateConsent(*network, params);
    EXPECT_EQ(network->consentInformation().consentStatus(), c.status);
    EXPECT_EQ(network->consentInformation().privacyOptionsRequirementStatus(), c.privacy);
    // No form is answered in this test, so a Required status still blocks ads and NotRequired is
    // the one that allows them.
    EXPECT_EQ(network->consentInformation().canRequestAds(), c.status == ConsentStatus::NotRequired);
  }
}

TEST_F(ConsentInformationTest, WhereConsentIsNotRequiredNoFormIsShown) {
  auto network = makeNetwork(ConsentRegion::NotRequired);
  RecordingPresenter presenter;
  network->setFormPresenter(&presenter);
  updateConsent(*network);

  FormResult consentForm;
  network->consentInformation().loadAndShowConsentFormIfRequired(consentForm.callback());
  // Even with nothing to show, the callback is queued rather than run inside the call. No form has
  // to load, so update(0) delivers it.
  EXPECT_EQ(consentForm.calls, 0);
  network->update(0);
  EXPECT_EQ(consentForm.calls, 1);
  EXPECT_FALSE(consentForm.error);

  FormResult privacy;
  // Unlike the consent form, which ends quietly, asking for privacy options where they are not
  // required is an error.
  network->consentInformation().showPrivacyOptionsForm(privacy.callback());
  settle(*network);
  EXPECT_EQ(privacy.calls, 1);
  ASSERT_TRUE(privacy.error);
  EXPECT_EQ(privacy.error->code, FormErrorCode::InvalidOperation);
  EXPECT_TRUE(presenter.shown.empty());
}

TEST_F(ConsentInformationTest, AFailingUpdateReportsItsMessageAndKeepsTheStatus) {
  updateError_ = "The consent server is unreachable.";
  auto network = makeNetwork();
  std::optional<FormError> failure;
  bool succeeded = false;
  network->consentInformation().update(
      {}, [&] { succeeded = true; }, [&](const FormError& e) { failure = e; });
  settle(*network);
  EXPECT_FALSE(succeeded);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message, "The consent server is unreachable.");
  EXPECT_EQ(network->consentInformation().consentStatus(), ConsentStatus::Unknown);
  EXPECT_EQ(network->consentInformation().privacyOptionsRequirementStatus(), PrivacyOptionsRequirementStatus::Unknown);
}

TEST_F(ConsentInformationTest, FormsCannotOpenBeforeAnUpdateOrOverAnotherForm) {
  auto network = makeNetwork();
  FormResult early;
  network->consentInformation().loadAndShowConsentFormIfRequired(early.callback());
  FormResult earlyPrivacy;
  network->consentInformation().showPrivacyOptionsForm(earlyPrivacy.callback());
  // Before the first update the status is Unknown and neither form can open. Both calls fail at
  // update(0), without waiting for the latency of a form.
  network->update(0);
  ASSERT_TRUE(early.error);
  ASSERT_TRUE(earlyPrivacy.error);
  EXPECT_EQ(early.error->code, FormErrorCode::InvalidOperation);

  updateConsent(*network);
  FormResult first;
  FormResult second;
  network->consentInformation().loadAndShowConsentFormIfRequired(first.callback());
  // The second form is asked for before the first has opened, and is refused all the same.
  // first.calls stays 0 because its form is open and unanswered.
  network->consentInformation().showPrivacyOptionsForm(second.callback());
  settle(*network);
  EXPECT_TRUE(network->isConsentFormOpen());
  EXPECT_EQ(first.calls, 0);
  ASSERT_TRUE(second.error);
  EXPECT_EQ(second.error->code, FormErrorCode::InvalidOperation);
}

TEST_F(ConsentInformationTest, PrivacyOptionsLetThePlayerWithdrawAndGiveConsentAgain) {
  auto network = makeNetwork();
  RecordingPresenter presenter;
  network->setFormPresenter(&presenter);
  updateConsent(*network);
  network->consentInformation().loadAndShowConsentFormIfRequired({});
  network->update(0.5);
  presenter.answer(true);

  // The player starts out having accepted. The first round shows a form with consent given and
  // withdraws it; the second shows it withdrawn and gives it again, hence the !give below. The
  // status stays Obtained through both, as declining is also an answer.
  for (const bool give : {false, true}) {
    FormResult result;
    network->consentInformation().showPrivacyOptionsForm(result.callback());
    network->update(0.5);
    ASSERT_TRUE(network->isPrivacyOptionsFormOpen());
    EXPECT_EQ(presenter.privacyForm.consentGiven, !give) << "the form shows the current answer";
    presenter.answer(give);
    network->update(0);
    EXPECT_EQ(result.calls, 1);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(network->consentInformation().consentStatus(), ConsentStatus::Obtained);
    EXPECT_EQ(network->consentInformation().choice(), give ? ConsentChoice::Accepted : ConsentChoice::Declined);
    // A new network reads the file, so equal choices show that the answer was saved and not just
    // held in memory.
    EXPECT_EQ(makeNetwork()->consentInformation().choice(), network->consentInformation().choice());
  }
  EXPECT_EQ(presenter.shown, (std::vector<std::string>{"consent", "privacy", "privacy"}));
  EXPECT_EQ(presenter.dismissed.size(), 3u);
}

TEST_F(ConsentInformationTest, AnAnswerAfterTheFormEndedIsIgnored) {
  auto network = makeNetwork();
  RecordingPresenter presenter;
  network->setFormPresenter(&presenter);
  updateConsent(*network);
  network->consentInformation().loadAndShowConsentFormIfRequired({});
  network->update(0.5);
  auto stale = presenter.answer;
  ASSERT_TRUE(network->answerConsentForm(true));
  EXPECT_EQ(presenter.dismissed, std::vector<Presentation>{Presentation::ConsentForm});

  // The late answer must not overwrite the accepted one. answerConsentForm() returns false because
  // no form is open, and nothing is dismissed a second time.
  stale(false);
  EXPECT_EQ(network->consentInformation().choice(), ConsentChoice::Accepted);
  EXPECT_FALSE(network->answerConsentForm(false));
  EXPECT_EQ(presenter.dismissed.size(), 1u);
  network.reset();
  stale(false);  // the network is gone; the UI may still hold the function
}

TEST_F(ConsentInformationTest, APresenterSetLaterIsShownTheOpenForm) {
  auto network = makeNetwork();
  updateConsent(*network);
  network->consentInformation().loadAndShowConsentFormIfRequired({});
  network->update(0.5);
  RecordingPresenter presenter;
  // The form opened with no presenter and is still waiting; setting one shows it straight away,
  // without another update().
  network->setFormPresenter(&presenter);
  EXPECT_EQ(presenter.shown, std::vector<std::string>{"consent"});
  presenter.answer(false);
  EXPECT_EQ(network->consentInformation().choice(), ConsentChoice::Declined);
}

TEST_F(ConsentInformationTest, ResetForgetsTheAnswerOnDiskToo) {
  auto network = makeNetwork();
  updateConsent(*network);
  network->consentInformation().loadAndShowConsentFormIfRequired({});
  network->update(0.5);
  network->answerConsentForm(true);
  network->consentInformation().reset();
  EXPECT_EQ(network->consentInformation().consentStatus(), ConsentStatus::Unknown);
  EXPECT_EQ(network->consentInformation().privacyOptionsRequirementStatus(), PrivacyOptionsRequirementStatus::Unknown);
  // The new network would find the old answer here if reset() had cleared just the memory.
  EXPECT_EQ(makeNetwork()->consentInformation().consentStatus(), ConsentStatus::Unknown);
}

TEST_F(ConsentInformationTest, ADamagedFileIsReportedAndTheFormIsAskedAgain) {
  fs::create_directories(file_.parent_path());
  // An answer given once, with a number no double holds.
  std::ofstream(file_) << R"({"choice": "accepted", "consentStatus": "obtained", )"
                          R"("privacyOptionsRequirement": "required", "version": 1e999})";
  // 1e999 is beyond the largest double, about 1.8e308, so the whole file is refused and the
  // obtained status in it must not count.
  auto network = makeNetwork();
  EXPECT_EQ(network->consentInformation().consentStatus(), ConsentStatus::Unknown);
  ASSERT_EQ(reported_.size(), 1u);
  EXPECT_NE(reported_[0].find(file_.string()), std::string::npos) << reported_[0];
  updateConsent(*network);
  EXPECT_EQ(network->consentInformation().consentStatus(), ConsentStatus::Required);
  EXPECT_FALSE(network->consentInformation().canRequestAds());
  network->consentInformation().loadAndShowConsentFormIfRequired({});
  network->update(0.5);
  EXPECT_TRUE(network->isConsentFormOpen());
  network->answerConsentForm(true);
  EXPECT_EQ(makeNetwork()->consentInformation().consentStatus(), ConsentStatus::Obtained);
  // Still the one report from the start: the new answer went to a file that the last network read
  // without complaint.
  EXPECT_EQ(reported_.size(), 1u);
}

}  // namespace
}  // namespace sdk::ads
