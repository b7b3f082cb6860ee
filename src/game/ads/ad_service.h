#pragma once
// What the rest of the game asks of the paid-ad service, and how it finds the single instance.
// When no service exists the callers go on as if no interstitial were ready.

#include <functional>
#include <optional>
#include <string>

namespace engine {
class Engine;
}

namespace game {

class AdService {
 public:
  virtual ~AdService() = default;
  // An interstitial is held and the ad network says it can be shown.
  virtual bool IsInterstitialLoaded() = 0;
  // Loads a new interstitial when consent allows ads; it replaces a held one.
  virtual void RequestInterstitial() = 0;
  // Shows the held interstitial if it is ready.
  virtual void ShowInterstitial() = 0;
};

// The ad network's consent module as the menus use it.
class ConsentModule {
 public:
  enum class PrivacyOptions { Unknown, NotRequired, Required };
  virtual ~ConsentModule() = default;
  virtual PrivacyOptions privacyOptionsRequirementStatus() = 0;
  // Shows the privacy-options form; the completion gets an error message or nothing.
  virtual void showPrivacyOptionsForm(std::function<void(std::optional<std::string> error)> done) = 0;
};

AdService* adService(engine::Engine& engine);
ConsentModule* consentModule(engine::Engine& engine);

// True when an interstitial is ready; false without a service.
bool interstitialReady(engine::Engine& engine);

}  // namespace game
