/*
 * Simulates an ad network on a clock that moves only when update() is called. Requests become
 * timers; due timers hand their results to deliver(), which queues them for the network phase or
 * the main-thread executor, both run later in the same update. One modal slot holds the consent
 * form, privacy form or interstitial that is up, and the presenter draws it and answers through
 * callbacks tied to that modal's id. Fills come from one seeded random stream and ids and ad
 * values from another, so a given seed and order of calls repeats the same results.
 */
#include "sdk/ads/network_core.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "sdk/ads/banner_view.h"

namespace sdk::ads::detail {

namespace {

// Sums of frame times drift by a few ulps; a timer due "now" must not slip a frame because of it.
constexpr double kTimeSlack = 1e-9;
// Gives the second generator a different seed, so that drawing ids and values does not shift the
// sequence of fills.
constexpr std::uint64_t kIdStreamSalt = 0x9E3779B97F4A7C15ull;

// Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53. The result
// lies in [0, 1) and never reaches 1.
double unitInterval(std::mt19937_64& random) { return static_cast<double>(random() >> 11) * 0x1.0p-53; }

}  // namespace

// The generators read the settings_ member, since the parameter has been moved from by then;
// settings_ must therefore stay declared ahead of them in the class.
NetworkCore::NetworkCore(AdNetworkSettings settings, ErrorReporter reportError)
    : settings_(std::move(settings)),
      reportError_(std::move(reportError)),
      fillRandom_(settings_.seed),
      idRandom_(settings_.seed ^ kIdStreamSalt) {}

void NetworkCore::reportError(const std::string& message) const {
  if (reportError_) reportError_(message);
}

void NetworkCore::update(double realSeconds) {
  // A callback that drives the network again would run its own callbacks re-entrantly.
  if (updating_) return;
  // Clears the flag when a callback throws as well; otherwise every later update would return at
  // once.
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  };
  updating_ = true;
  Guard guard{updating_};
  // A NaN, infinite or negative frame time leaves the clock where it is, but the rest of the step
  // still runs.
  if (std::isfinite(realSeconds) && realSeconds > 0) now_ += realSeconds;

  // Timers go first so that what they deliver can still go out in this update through either
  // queue.
  runDueTimers();
  std::vector<std::function<void()>> batch;
  // Swapped out because a callback may deliver more; those entries wait for the next update
  // instead of growing the vector being walked.
  batch.swap(networkPhase_);
  for (auto& callback : batch) callback();
  refreshCountdown();
  executor_.runPending();
}

void NetworkCore::after(double seconds, std::function<void()> action) {
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  // The sequence number separates timers due at the same moment, so they run in the order they
  // were queued.
  timers_.emplace(TimerKey{now_ + seconds, nextTimerSeq_++}, std::move(action));
}

// The bound pairs the largest sequence number with a slightly late time, so it takes every timer
// due by now. Ten frames of 0.1 s add up to 0.9999999999999999, and the slack still lets a timer
// due at 1.0 run on the tenth.
void NetworkCore::runDueTimers() {
  // Taken out first, so a timer queued while these run waits for the next update even when due.
  const auto end = timers_.upper_bound(TimerKey{now_ + kTimeSlack, UINT64_MAX});
  std::vector<std::function<void()>> due;
  for (auto it = timers_.begin(); it != end; ++it) due.push_back(std::move(it->second));
  // Erased before the actions run, since an action may call after() and change the map.
  timers_.erase(timers_.begin(), end);
  for (auto& action : due) action();
}

void NetworkCore::deliver(std::function<void()> callback) {
  // Without the main-thread setting a device raises events on the network's own thread; here that
  // thread is stood in for by the network phase of update(), ahead of the executor.
  if (raiseOnMainThread_) {
    executor_.run(std::move(callback));
  } else if (callback) {
    networkPhase_.push_back(std::move(callback));
  }
}

void NetworkCore::initialize(InitializationCompletion completion) {
  if (!completion) completion = [](const std::optional<InitializationStatus>&) {};
  if (startState_ == StartState::Started) {
    deliver([completion, status = status_] { completion(status); });
    return;
  }
  // Calls made while a start is under way join this list and share its one timer; each still gets
  // its own completion.
  startWaiters_.push_back(std::move(completion));
  if (startState_ == StartState::Starting) return;
  startState_ = StartState::Starting;
  const double latency = settings_.latencySeconds;
  after(latency, [this, latency] {
    std::vector<InitializationCompletion> waiters;
    waiters.swap(startWaiters_);
    if (settings_.startFails) {
      // A later call tries again, as it would after a failed start on a device.
      startState_ = StartState::NotStarted;
      for (auto& w : waiters) deliver([w] { w(std::nullopt); });
      return;
    }
    startState_ = StartState::Started;
    status_ = startStatus(latency);
    for (auto& w : waiters) deliver([w, status = status_] { w(status); });
  });
}

InitializationStatus NetworkCore::startStatus(double latency) const {
  InitializationStatus status;
  status.adapterStatusMap[std::string(kLocalAdapterName)] = {AdapterState::Ready, "Ready to serve ads.", latency};
  // A mediation partner without a configured account, as a fresh app typically has one.
  status.adapterStatusMap[std::string(kPartnerAdapterName)] = {AdapterState::NotReady,
                                                               "Adapter is not configured for this app.", 0};
  return status;
}

// As the draw is below 1, a fill rate of 1 always fills, and a rate of 0 never does.
bool NetworkCore::drawFill() { return unitInterval(fillRandom_) < settings_.fillRate; }

ResponseInfo NetworkCore::newResponse(const std::string& unitId) {
  // Sixteen hex digits, zero-padded, and the terminator.
  char id[17];
  std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(idRandom_()));
  const bool limitedByRequest = requestConfiguration_.tagForChildDirectedTreatment == Tag::True ||
                                requestConfiguration_.tagForUnderAgeOfConsent == Tag::True;
  // Fixed when the response is made: a later change of consent or tags does not alter an ad
  // already loaded.
  return {id, std::string(kLocalAdapterName), unitId, consentAllowsPersonalized_ && !limitedByRequest};
}

AdValue NetworkCore::drawAdValue(std::int64_t minMicros, std::int64_t maxMicros) {
  // The extra 1 makes both ends reachable: 8000 to 60000 gives a span of 52001 and offsets 0 to
  // 52000. A reversed range gives a span of 1, so the result is minMicros.
  const auto span = static_cast<std::uint64_t>(std::max<std::int64_t>(0, maxMicros - minMicros)) + 1;
  return {AdValue::Precision::Estimated, minMicros + static_cast<std::int64_t>(idRandom_() % span), "USD"};
}

AdError NetworkCore::loadError() const {
  switch (settings_.loadError) {
    case LoadErrorKind::NoFill:
      return {AdErrorCode::NoFill, "The network had no ad for this request."};
    case LoadErrorKind::NetworkError:
      return {AdErrorCode::NetworkError, "The request could not reach the network."};
    case LoadErrorKind::InternalError:
      return {AdErrorCode::InternalError, "The network failed to handle the request."};
  }
  // Reached only if the setting holds a value outside the enum.
  return {AdErrorCode::InternalError, "The network failed to handle the request."};
}

void NetworkCore::setPresenter(FormPresenter* presenter) {
  presenter_ = presenter;
  // A presenter that arrives late still gets what is already up.
  if (modal_) presentModal();
}

std::optional<Presentation> NetworkCore::presentation() const {
  if (!modal_) return std::nullopt;
  return modal_->kind;
}

// The modal is in place with its id before the presenter is called, because the presenter may
// answer from inside that call. Without a presenter it still occupies the slot, blocks others and
// returns true; setPresenter shows it later.
bool NetworkCore::openModal(Modal modal) {
  if (modal_) return false;
  modal.id = nextModalId_++;
  modal_ = std::move(modal);
  presentModal();
  return true;
}

void NetworkCore::presentModal() {
  if (!presenter_ || !modal_) return;
  std::weak_ptr<NetworkCore> weak = weak_from_this();
  // Callbacks carry the id so that a stale one cannot hit a newer modal: once form 3 has been
  // answered and form 4 is up, a second call of form 3's answer matches nothing. The weak pointer
  // makes them harmless after the core is gone.
  const std::uint64_t id = modal_->id;
  switch (modal_->kind) {
    case Presentation::ConsentForm:
      presenter_->showConsentForm(modal_->consentForm, [weak, id](bool accepted) {
        if (auto core = weak.lock()) core->answerFormIf(id, accepted);
      });
      break;
    case Presentation::PrivacyOptionsForm:
      presenter_->showPrivacyOptionsForm(modal_->privacyOptionsForm, [weak, id](bool consentGiven) {
        if (auto core = weak.lock()) core->answerFormIf(id, consentGiven);
      });
      break;
    case Presentation::Interstitial: {
      InterstitialControls controls;
      controls.close = [weak, id] {
        if (auto core = weak.lock()) core->closeInterstitialIf(id);
      };
      controls.click = [weak, id] {
        if (auto core = weak.lock()) core->clickInterstitialIf(id);
      };
      presenter_->showInterstitial(modal_->overlay, std::move(controls));
      break;
    }
  }
}

bool NetworkCore::openConsentForm(ConsentFormView view, std::function<void(bool)> onAnswer) {
  Modal m;
  m.kind = Presentation::ConsentForm;
  m.consentForm = std::move(view);
  m.onAnswer = std::move(onAnswer);
  return openModal(std::move(m));
}

bool NetworkCore::openPrivacyOptionsForm(PrivacyOptionsFormView view, std::function<void(bool)> onAnswer) {
  Modal m;
  m.kind = Presentation::PrivacyOptionsForm;
  m.privacyOptionsForm = std::move(view);
  m.onAnswer = std::move(onAnswer);
  return openModal(std::move(m));
}

bool NetworkCore::answerForm(bool accepted) {
  if (!modal_ || modal_->kind == Presentation::Interstitial) return false;
  // Moved out and the slot emptied before any callback, so a repeated answer from inside one finds
  // this form gone and cannot dismiss it twice.
  Modal m = std::move(*modal_);
  modal_.reset();
  // Recorded first, so a presenter that reads the consent status while taking the form down sees the answer.
  if (m.onAnswer) m.onAnswer(accepted);
  if (presenter_) presenter_->dismiss(m.kind);
  return true;
}

void NetworkCore::answerFormIf(std::uint64_t id, bool accepted) {
  if (modal_ && modal_->id == id) answerForm(accepted);
}

bool NetworkCore::openInterstitial(InterstitialView view, std::function<void()> onClosed,
                                   std::function<void()> onClicked) {
  Modal m;
  m.kind = Presentation::Interstitial;
  // On the network's clock: opened at 12 with a delay of 5, it can be closed from 17 on. The
  // countdown is derived from this time each update, not decremented, so it gathers no error of
  // its own.
  m.closeAt = now_ + settings_.interstitialCloseDelaySeconds;
  view.closeDelaySeconds = settings_.interstitialCloseDelaySeconds;
  view.remainingCloseSeconds = settings_.interstitialCloseDelaySeconds;
  // Shared with the presenter, which reads the countdown from this same object as the core updates
  // it.
  m.overlay = std::make_shared<InterstitialView>(std::move(view));
  m.onClosed = std::move(onClosed);
  m.onClicked = std::move(onClicked);
  return openModal(std::move(m));
}

bool NetworkCore::closeInterstitial() {
  if (!modal_ || modal_->kind != Presentation::Interstitial) return false;
  // Uses the same slack as refreshCountdown, so the close is accepted when the view's countdown
  // has reached zero.
  if (now_ + kTimeSlack < modal_->closeAt) return false;
  Modal m = std::move(*modal_);
  modal_.reset();
  // The presenter may still hold the view, and no update touches it once it has left the slot.
  m.overlay->remainingCloseSeconds = 0;
  if (presenter_) presenter_->dismiss(m.kind);
  if (m.onClosed) m.onClosed();
  return true;
}

void NetworkCore::closeInterstitialIf(std::uint64_t id) {
  if (modal_ && modal_->id == id) closeInterstitial();
}

bool NetworkCore::clickInterstitial() {
  if (!modal_ || modal_->kind != Presentation::Interstitial) return false;
  // A click leaves the overlay up and is not limited to one; each further click runs the callback
  // again.
  if (modal_->onClicked) modal_->onClicked();
  return true;
}

void NetworkCore::clickInterstitialIf(std::uint64_t id) {
  if (modal_ && modal_->id == id) clickInterstitial();
}

std::shared_ptr<const InterstitialView> NetworkCore::interstitialView() const {
  if (!modal_ || modal_->kind != Presentation::Interstitial) return nullptr;
  return modal_->overlay;
}

void NetworkCore::refreshCountdown() {
  if (!modal_ || modal_->kind != Presentation::Interstitial) return;
  const double remaining = modal_->closeAt - now_;
  modal_->overlay->remainingCloseSeconds = remaining > kTimeSlack ? remaining : 0;
}

// Collects and prunes in one pass: entries the app dropped or destroyed are erased, and the
// returned pointers keep the others alive while the caller uses them.
std::vector<std::shared_ptr<BannerState>> NetworkCore::liveBanners() {
  std::vector<std::shared_ptr<BannerState>> live;
  std::erase_if(banners_, [&](const std::weak_ptr<BannerState>& weak) {
    auto banner = weak.lock();
    if (!banner || banner->destroyed) return true;
    live.push_back(std::move(banner));
    return false;
  });
  return live;
}

}  // namespace sdk::ads::detail
