/*
 * Keeps the player's consent record, asks for it through forms and tells the network whether ads
 * may be personalised. An update sets the region's status, a form turns a required status into an
 * answer, and both changes are saved and passed on together. Work that waits for latency holds the
 * state weakly and drops out if it has gone. Callers should update before showing a form; results
 * reach them through the core's deliver.
 */
#include "sdk/ads/consent_information.h"

#include <utility>

#include "sdk/ads/consent_store.h"
#include "sdk/ads/form_presenter.h"
#include "sdk/ads/network_core.h"

namespace sdk::ads {

namespace detail {

// Shared by the public object and the callbacks in flight. Any change to the record or underAge
// has to be followed by save(), or the network goes on with the old permission.
struct ConsentState {
  ConsentState(NetworkCore& core, std::filesystem::path file) : core(core), store(std::move(file)) {
    std::string error;
    record = store.load(&error);
    // A load problem is reported but does not stop construction; whatever record load() returned
    // is used and shared at once.
    if (!error.empty()) core.reportError(error);
    shareWithNetwork();
  }

  void save() {
    std::string error;
    // A failed write is reported only. The record in memory stays in force for this run and is
    // still shared with the network.
    if (!store.save(record, &error)) core.reportError(error);
    shareWithNetwork();
  }

  // Ads served from here on are personalised only with the player's yes, or where no one is asked.
  void shareWithNetwork() {
    const bool allows = record.status == ConsentStatus::NotRequired ||
                        (record.status == ConsentStatus::Obtained && record.choice == ConsentChoice::Accepted);
    // The under-age tag overrides even an accepted choice and a region where nobody is asked.
    core.setConsentAllowsPersonalizedAds(allows && !underAge);
  }

  // The stored choice is left alone in both branches. A player who accepted and then gets a region
  // without consent becomes NotRequired; if the region later requires consent, the status turns to
  // Required and the form is due again, with personalisation off until it is answered.
  void applyRegion(ConsentRegion region) {
    if (region == ConsentRegion::NotRequired) {
      record.status = ConsentStatus::NotRequired;
      record.privacyOptions = PrivacyOptionsRequirementStatus::NotRequired;
    } else {
      // An answer already given survives a repeated update, so the player is not asked at each
      // launch.
      if (record.status != ConsentStatus::Obtained) record.status = ConsentStatus::Required;
      record.privacyOptions = PrivacyOptionsRequirementStatus::Required;
    }
    save();
  }

  // Declining is an answer too, as on the networks players meet elsewhere: the status becomes
  // obtained and canRequestAds() turns true, but later ads are not personalised. Asking again on
  // every launch until the player says yes would be a consent wall, which this network does not do.
  void answer(bool consentGiven) {
    record.status = ConsentStatus::Obtained;
    record.choice = consentGiven ? ConsentChoice::Accepted : ConsentChoice::Declined;
    save();
  }

  NetworkCore& core;
  ConsentStore store;
  ConsentRecord record;
  // Kept outside the record, so it is not saved with it and starts as false until an update
  // succeeds.
  bool underAge = false;  // from the last update's parameters
};

}  // namespace detail

namespace {

using detail::ConsentState;
using detail::NetworkCore;

ConsentFormView consentFormView() {
  return {"We value your privacy",
          "This game and its advertising partners use data from your device to show ads that suit you and to "
          "measure how they perform. You can change your choice at any time in the privacy options.",
          "Accept", "Decline"};
}

PrivacyOptionsFormView privacyOptionsFormView(bool consentGiven) {
  return {"Privacy options",
          "Choose whether this game and its advertising partners may use data from your device for personalised "
          "ads. Without your consent you still see ads, but they are not based on your data.",
          "Give consent", "Withdraw consent", consentGiven};
}

FormError formBusy() {
  return {FormErrorCode::InvalidOperation, "Another form or a full-screen ad is already showing."};
}

}  // namespace

// The state's constructor uses the core, so core_ must be non-null and initialised before state_.
ConsentInformation::ConsentInformation(std::shared_ptr<NetworkCore> core, std::filesystem::path file)
    : core_(std::move(core)), state_(std::make_shared<ConsentState>(*core_, std::move(file))) {}

ConsentInformation::~ConsentInformation() = default;

void ConsentInformation::update(const ConsentRequestParameters& parameters, std::function<void()> onSuccess,
                                std::function<void(const FormError&)> onFailure) {
  ConsentRegion region = core_->settings().consentRegion;
  // A debug region, when given, wins over the configured one. The region is fixed here at the
  // call, whereas the simulated update error is read on completion.
  if (parameters.debugSettings && parameters.debugSettings->region) region = *parameters.debugSettings->region;
  const bool underAge = parameters.tagForUnderAgeOfConsent;
  std::weak_ptr<ConsentState> weak = state_;
  NetworkCore* core = core_.get();
  core->afterLatency(
      [weak, core, region, underAge, onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)] {
        auto state = weak.lock();
        // With the state gone, neither callback is called.
        if (!state) return;
        // A failed update leaves the record and the under-age tag as they were, so an earlier
        // answer still counts.
        if (const auto& failure = core->settings().consentUpdateError) {
          core->deliver([onFailure, error = FormError{FormErrorCode::NetworkError, *failure}] {
            if (onFailure) onFailure(error);
          });
          return;
        }
        // Must come before applyRegion(), whose save passes the tag on to the network.
        state->underAge = underAge;
        state->applyRegion(region);
        // Handed over after the record has changed, so the callback can rely on the new status and
        // canRequestAds().
        core->deliver([onSuccess] {
          if (onSuccess) onSuccess();
        });
      });
}

ConsentStatus ConsentInformation::consentStatus() const { return state_->record.status; }

// Says whether ads may be requested at all, not whether they are personalised: a declined choice
// is Obtained and returns true.
bool ConsentInformation::canRequestAds() const {
  const ConsentStatus s = state_->record.status;
  return s == ConsentStatus::Obtained || s == ConsentStatus::NotRequired;
}

PrivacyOptionsRequirementStatus ConsentInformation::privacyOptionsRequirementStatus() const {
  return state_->record.privacyOptions;
}

ConsentChoice ConsentInformation::choice() const { return state_->record.choice; }

void ConsentInformation::loadAndShowConsentFormIfRequired(FormCallback done) {
  // An empty callback becomes one that does nothing, so the paths below can call done without
  // testing it.
  if (!done) done = [](const std::optional<FormError>&) {};
  NetworkCore* core = core_.get();
  switch (state_->record.status) {
    case ConsentStatus::Unknown:
      core->deliver([done] {
        done(FormError{FormErrorCode::InvalidOperation, "Consent information is not known yet; update it first."});
      });
      return;
    case ConsentStatus::NotRequired:
    // Nothing to ask is a success: done gets no error and no form opens.
    case ConsentStatus::Obtained:
      core->deliver([done] { done(std::nullopt); });
      return;
    case ConsentStatus::Required:
      break;
  }
  std::weak_ptr<ConsentState> weak = state_;
  core->afterLatency([weak, core, done] {
    auto state = weak.lock();
    if (!state) return;
    // Answered through another form while this one loaded: nothing is left to ask.
    if (state->record.status != ConsentStatus::Required) {
      core->deliver([done] { done(std::nullopt); });
      return;
    }
    const bool opened = core->openConsentForm(consentFormView(), [weak, core, done](bool accepted) {
      // Recorded before done is handed over, so the app sees the new status there. Accepting and
      // declining both report no error.
      if (auto s = weak.lock()) s->answer(accepted);
      core->deliver([done] { done(std::nullopt); });
    });
    // The status stays Required when the form cannot open, so a later call can ask again.
    if (!opened) core->deliver([done] { done(formBusy()); });
  });
}

void ConsentInformation::showPrivacyOptionsForm(FormCallback done) {
  if (!done) done = [](const std::optional<FormError>&) {};
  NetworkCore* core = core_.get();
  // Tests the requirement, not the consent status, so a player who has already answered can come
  // back and change the choice. Any value other than Required is refused.
  if (state_->record.privacyOptions != PrivacyOptionsRequirementStatus::Required) {
    core->deliver([done] {
      done(FormError{FormErrorCode::InvalidOperation,
                     "The privacy options form is not available: privacy options are not required for this player."});
    });
    return;
  }
  std::weak_ptr<ConsentState> weak = state_;
  core->afterLatency([weak, core, done] {
    auto state = weak.lock();
    if (!state) return;
    // Read after the latency, so the form shows an answer given through another form in the
    // meantime.
    const bool given = state->record.choice == ConsentChoice::Accepted;
    const bool opened = core->openPrivacyOptionsForm(privacyOptionsFormView(given), [weak, core, done](bool consent) {
      if (auto s = weak.lock()) s->answer(consent);
      core->deliver([done] { done(std::nullopt); });
    });
    if (!opened) core->deliver([done] { done(formBusy()); });
  });
}

// Puts the record back to its defaults, saves it and withdraws or grants personalisation to match.
// The state object stays the same one, so an update still waiting will apply its region
// afterwards.
void ConsentInformation::reset() {
  state_->record = {};
  state_->underAge = false;
  state_->save();
}

}  // namespace sdk::ads
