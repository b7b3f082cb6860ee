#pragma once
// The inside of the local ad network, shared by the AdNetwork facade, the consent module and the
// ads. The app owns it through AdNetwork; ads and banners hold it weakly, so an ad that outlives
// the network turns inert instead of dangling. Work the core keeps (timers, queued callbacks)
// lives inside it and may therefore refer to it by plain pointer.
//
// One update(), in order: advance the clock; run the network's timers that are due by then (load
// results, consent answers, form loads, start-up); deliver the callbacks held for this network
// phase; refresh the interstitial countdown; run the main-thread executor's step.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "sdk/ads/ad_settings.h"
#include "sdk/ads/ad_types.h"
#include "sdk/ads/form_presenter.h"
#include "sdk/ads/main_thread_executor.h"

namespace sdk::ads::detail {

struct BannerState;

class NetworkCore : public std::enable_shared_from_this<NetworkCore> {
 public:
  using InitializationCompletion = std::function<void(const std::optional<InitializationStatus>& status)>;

  // Always held by a shared_ptr: the functions handed to the presenter hold the core weakly.
  NetworkCore(AdNetworkSettings settings, ErrorReporter reportError);
  NetworkCore(const NetworkCore&) = delete;
  NetworkCore& operator=(const NetworkCore&) = delete;

  const AdNetworkSettings& settings() const { return settings_; }
  void reportError(const std::string& message) const;

  // Time and delivery.
  void update(double realSeconds);
  double now() const { return now_; }
  // Network-side work after `seconds` of real time; never earlier than the next update.
  void after(double seconds, std::function<void()> action);
  void afterLatency(std::function<void()> action) { after(settings_.latencySeconds, std::move(action)); }
  // A callback into the app; it runs from update(), never inside the caller.
  void deliver(std::function<void()> callback);
  MainThreadExecutor& executor() { return executor_; }
  void setRaiseEventsOnMainThread(bool on) { raiseOnMainThread_ = on; }
  bool raiseEventsOnMainThread() const { return raiseOnMainThread_; }

  // Start-up.
  void initialize(InitializationCompletion completion);
  bool isInitialized() const { return startState_ == StartState::Started; }

  // Requests and what serves them.
  void setRequestConfiguration(RequestConfiguration configuration) { requestConfiguration_ = std::move(configuration); }
  const RequestConfiguration& requestConfiguration() const { return requestConfiguration_; }
  void setConsentAllowsPersonalizedAds(bool allows) { consentAllowsPersonalized_ = allows; }
  bool drawFill();
  ResponseInfo newResponse(const std::string& unitId);
  AdValue drawAdValue(std::int64_t minMicros, std::int64_t maxMicros);
  AdError loadError() const;

  // What is on screen: at most one form or interstitial at a time.
  void setPresenter(FormPresenter* presenter);
  std::optional<Presentation> presentation() const;
  bool openConsentForm(ConsentFormView view, std::function<void(bool accepted)> onAnswer);
  bool openPrivacyOptionsForm(PrivacyOptionsFormView view, std::function<void(bool consentGiven)> onAnswer);
  bool answerForm(bool accepted);
  bool openInterstitial(InterstitialView view, std::function<void()> onClosed, std::function<void()> onClicked);
  bool closeInterstitial();
  bool clickInterstitial();
  std::shared_ptr<const InterstitialView> interstitialView() const;

  // Banners that are alive and not destroyed, oldest first (drawn first, so the newest is on top).
  void addBanner(std::weak_ptr<BannerState> banner) { banners_.push_back(std::move(banner)); }
  std::vector<std::shared_ptr<BannerState>> liveBanners();

 private:
  enum class StartState { NotStarted, Starting, Started };

  struct Modal {
    Presentation kind = Presentation::ConsentForm;
    std::uint64_t id = 0;
    ConsentFormView consentForm;
    PrivacyOptionsFormView privacyOptionsForm;
    std::function<void(bool)> onAnswer;
    std::shared_ptr<InterstitialView> overlay;
    double closeAt = 0;
    std::function<void()> onClosed;
    std::function<void()> onClicked;
  };

  struct TimerKey {
    double due;
    std::uint64_t seq;
    bool operator<(const TimerKey& o) const { return due != o.due ? due < o.due : seq < o.seq; }
  };

  bool openModal(Modal modal);
  void presentModal();
  void answerFormIf(std::uint64_t id, bool accepted);
  void closeInterstitialIf(std::uint64_t id);
  void clickInterstitialIf(std::uint64_t id);
  void runDueTimers();
  void refreshCountdown();
  InitializationStatus startStatus(double latency) const;

  AdNetworkSettings settings_;
  ErrorReporter reportError_;
  double now_ = 0;
  bool updating_ = false;
  std::map<TimerKey, std::function<void()>> timers_;
  std::uint64_t nextTimerSeq_ = 0;
  std::vector<std::function<void()>> networkPhase_;
  MainThreadExecutor executor_;
  bool raiseOnMainThread_ = false;

  StartState startState_ = StartState::NotStarted;
  std::vector<InitializationCompletion> startWaiters_;
  InitializationStatus status_;

  RequestConfiguration requestConfiguration_;
  bool consentAllowsPersonalized_ = false;
  // Two streams, so that asking for ids or revenue never shifts which loads fill.
  std::mt19937_64 fillRandom_;
  std::mt19937_64 idRandom_;

  FormPresenter* presenter_ = nullptr;
  std::optional<Modal> modal_;
  std::uint64_t nextModalId_ = 1;

  std::vector<std::weak_ptr<BannerState>> banners_;
};

}  // namespace sdk::ads::detail
